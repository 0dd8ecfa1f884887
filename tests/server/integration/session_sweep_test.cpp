// Sockets whose session ended without a sign-out (it ran out of time, or the
// account went away) are closed by the session sweep; the others stay.
#include "accounts/users.h"
#include "realtime/channels.h"
#include "server.h"
#include "support/in_process_server.h"
#include "support/ws_client.h"

#include <gtest/gtest.h>

#include <thread>

namespace nimbrel::test {
namespace {

class SessionSweep : public InProcessServer {
protected:
    // A new account with a session; returns its token.
    std::string session_of_new_account(const std::string& email) {
        accounts::User user;
        user.id = accounts::new_user_id();
        user.email = email;
        user.name = email;
        user.roles = {accounts::Role::user};
        user.created_at = accounts::iso_now();
        user.password_hash = "unused";
        auto connection = server_->db().lease();
        accounts::insert_user(*connection, user);
        return server_->auth().open_session(*connection, user.id);
    }
};

TEST_F(SessionSweep, ClosesOnlyTheSocketsOfSessionsThatEnded) {
    const std::string expiring = session_of_new_account("expiring");
    const std::string removed = session_of_new_account("removed");
    const std::string live = session_of_new_account("live");
    WsClient a(port_, "/ws?sessionId=" + expiring);
    WsClient b(port_, "/ws?sessionId=" + removed);
    WsClient c(port_, "/ws?sessionId=" + live);
    wait_for_connections(3);
    EXPECT_EQ(realtime::close_ended_sessions(server_->hub(), server_->auth()), 0u);
    {
        auto connection = server_->db().lease();
        // Unused for longer than any idle limit.
        db::Statement age(*connection, "UPDATE sessions SET last_seen_at = 0 WHERE token_hash = ?1");
        age.bind(1, accounts::Auth::token_hash(expiring));
        age.run();
        db::Statement gone(*connection, "DELETE FROM users WHERE email = 'removed'");
        gone.run();
    }
    EXPECT_EQ(realtime::close_ended_sessions(server_->hub(), server_->auth()), 2u);
    for (WsClient* ended : {&a, &b}) {
        ended->read_until_type("connected");
        EXPECT_THROW(ended->read_text(), std::exception);
    }
    wait_for_connections(1);
    c.send_text(R"({"type":"ping"})");
    c.read_until_type("pong");
}

// A sign-out that lands while a socket's upgrade is being answered (after the
// session was checked, before the socket joined the hub) must not leave that
// socket open until the next sweep.
TEST_F(SessionSweep, SocketWhoseSessionEndsDuringItsUpgradeIsClosed) {
    const std::string leaving = session_of_new_account("leaving");
    const std::string staying = session_of_new_account("staying");
    accounts::Auth& auth = server_->auth();
    db::Pool& pool = server_->db();
    server_->hub().set_authenticator([&auth, &pool](const http::Request& request) {
        realtime::UpgradeDecision decision = realtime::authenticate_channel(request, auth, {});
        if (decision.accept && request.target().find("&signOutNow") != std::string_view::npos) {
            // The sign-out's own path: the session leaves the database and the hub hears of it.
            auto connection = pool.lease();
            auth.close_session(*connection, decision.session);
        }
        return decision;
    });
    WsClient ended(port_, "/ws?sessionId=" + leaving + "&signOutNow");
    EXPECT_THROW(ended.read_text(), std::exception);  // no "connected": the socket ends at once
    WsClient live(port_, "/ws?sessionId=" + staying);
    live.read_until_type("connected");
    wait_for_connections(1);
    EXPECT_EQ(realtime::close_ended_sessions(server_->hub(), auth), 0u);
    live.send_text(R"({"type":"ping"})");
    live.read_until_type("pong");
}

}  // namespace
}  // namespace nimbrel::test
