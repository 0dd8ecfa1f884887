#pragma once

#include "http/types.h"

#include <boost/json/value.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace nimbrel::realtime {

class WsConnection;

// The answer to "may this upgrade request open a channel, and for whom?".
struct UpgradeDecision {
    bool accept = true;
    std::string user_id;  // empty: an anonymous connection
    http::Status status = http::Status::unauthorized;
    std::string message = "Unauthorized";

    static UpgradeDecision refuse(http::Status status, std::string message) {
        return {false, {}, status, std::move(message)};
    }
};

// Looks at the upgrade request (query, Authorization, Cookie) before the
// handshake is answered.
using Authenticator = std::function<UpgradeDecision(const http::Request&)>;

// Handles one client message type; gets the envelope's "data" (null when absent).
using MessageHandler = std::function<void(WsConnection&, const boost::json::value& data)>;

// Keeps every open /ws connection and fans events out to them. Thread-safe.
class Hub {
public:
    explicit Hub(std::size_t max_queued_messages = 256);

    // By default every upgrade is accepted as anonymous.
    void set_authenticator(Authenticator authenticator);
    UpgradeDecision authenticate(const http::Request& request) const;

    // Adds a client message type; "ping" is built in.
    void on(std::string type, MessageHandler handler);

    void broadcast(const boost::json::value& message);
    // Returns how many connections the message was queued on.
    std::size_t send_to_user(std::string_view user_id, const boost::json::value& message);
    std::size_t connection_count() const;
    // Closes every connection (server shutdown).
    void close_all();

    std::size_t max_queued_messages() const { return max_queued_; }

    // Called by the connections themselves.
    void add(const std::shared_ptr<WsConnection>& connection);
    void remove(const WsConnection* connection);
    void handle_text(WsConnection& connection, std::string_view text);

private:
    std::vector<std::shared_ptr<WsConnection>> snapshot() const;

    const std::size_t max_queued_;
    mutable std::mutex mutex_;
    std::unordered_map<const WsConnection*, std::weak_ptr<WsConnection>> connections_;
    Authenticator authenticator_;
    std::unordered_map<std::string, MessageHandler> handlers_;
};

}  // namespace nimbrel::realtime
