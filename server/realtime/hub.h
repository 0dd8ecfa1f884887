#pragma once

#include "http/types.h"

#include <boost/asio/io_context.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nimbrel::realtime {

class WsConnection;

// Which of the two live channels a socket speaks: bookings (booking events and
// notifications) or tickets (support ticket events).
enum class Channel { bookings, tickets };

// Who is at the other end of a socket: the account, its active role (as it
// is written on the wire: "ADMIN", "MANAGER", "USER"), the hash of the
// session the socket was opened with, and the channel.
struct Peer {
    std::string user_id;  // empty: an anonymous connection
    std::string role;
    std::string session;
    Channel channel = Channel::bookings;
};

// The answer to "may this upgrade request open a channel, and for whom?".
struct UpgradeDecision {
    bool accept = true;
    std::string user_id;  // empty: an anonymous connection
    http::Status status = http::Status::unauthorized;
    std::string message = "Unauthorized";
    std::string role;
    std::string session;  // hash of the session token; empty for none
    Channel channel = Channel::bookings;

    static UpgradeDecision refuse(http::Status status, std::string message) { return {false, {}, status, std::move(message)}; }
    Peer peer() const { return {user_id, role, session, channel}; }
};

// Looks at the upgrade request (query, Authorization, Cookie) before the
// handshake is answered.
using Authenticator = std::function<UpgradeDecision(const http::Request&)>;

// Handles one client message type; gets the envelope's "data" (null when absent).
using MessageHandler = std::function<void(WsConnection&, const boost::json::value& data)>;

// Chooses what one socket gets of an event: a serialized message, or nothing
// (nullptr). Called with the hub's lock held: it must only look at the peer.
using Picker = std::function<std::shared_ptr<const std::string>(const Peer&)>;

// Keeps every open /ws connection and fans events out to them. Thread-safe.
class Hub {
public:
    explicit Hub(std::size_t max_queued_messages = 256);

    // The I/O context every socket lives on, set once before the server
    // starts. A socket is moved onto it when its upgrade is accepted, and an
    // event for any number of sockets is handed over to it once: its thread
    // writes every frame, and a request on another thread does not wait for
    // them nor wake that thread per socket. Without it (a connection driven
    // by hand), each socket gets its own hand-over.
    void set_home(boost::asio::io_context::executor_type home) { home_ = home; }
    const std::optional<boost::asio::io_context::executor_type>& home() const { return home_; }

    // By default every upgrade is accepted as anonymous.
    void set_authenticator(Authenticator authenticator);
    UpgradeDecision authenticate(const http::Request& request) const;

    // Adds a client message type; "ping" is built in.
    void on(std::string type, MessageHandler handler);

    void broadcast(const boost::json::value& message);
    // Returns how many connections the message was queued on.
    std::size_t send_to_user(std::string_view user_id, const boost::json::value& message);
    // Sends to every socket what `pick` chooses for it; returns how many
    // sockets got something.
    std::size_t send_each(const Picker& pick);
    std::size_t connection_count() const;

    // The active role of an account changed: its open sockets follow.
    void set_role(std::string_view user_id, std::string_view role);
    // Closes every socket opened with this session (the session ended).
    std::size_t close_session(std::string_view session);
    // The distinct sessions of the open sockets.
    std::vector<std::string> sessions() const;
    // Closes every connection (server shutdown).
    void close_all();

    std::size_t max_queued_messages() const { return max_queued_; }

    // Called by the connections themselves. A socket whose session was closed
    // while its upgrade was under way (after the check, before it joined) is
    // not added: false, and it must end.
    bool add(const std::shared_ptr<WsConnection>& connection);
    void remove(const WsConnection* connection);
    void handle_text(WsConnection& connection, std::string_view text);

private:
    std::vector<std::shared_ptr<WsConnection>> snapshot() const;

    const std::size_t max_queued_;
    mutable std::mutex mutex_;
    struct Entry {
        std::weak_ptr<WsConnection> connection;
        Peer peer;
        bool at_home = false;  // lives on home_, where a batch is delivered
    };
    std::optional<boost::asio::io_context::executor_type> home_;
    // In the order they joined, which is the order an event reaches them.
    std::map<std::uint64_t, Entry> connections_;
    std::unordered_map<const WsConnection*, std::uint64_t> joined_as_;
    std::uint64_t joined_ = 0;
    // Sessions closed lately, oldest first, kept for longer than an upgrade
    // may take between its check and joining the hub.
    using Clock = std::chrono::steady_clock;
    void forget_old_endings(Clock::time_point now);
    std::deque<std::pair<Clock::time_point, std::string>> ended_order_;
    std::unordered_map<std::string, Clock::time_point> ended_;
    Authenticator authenticator_;
    std::unordered_map<std::string, MessageHandler> handlers_;
};

}  // namespace nimbrel::realtime
