/*
 * Keeps the register of open sockets and routes messages to and from them. An upgrade passes
 * authenticate, then add; after that handle_text serves incoming frames until remove takes the
 * socket out. One mutex guards the register, the handlers and the list of ended sessions, and it
 * is held just to look up or copy: sending, closing and running handlers happen after it is
 * released. Entries hold weak pointers, so the hub does not keep a connection alive.
 */
#include "realtime/hub.h"

#include "http/request_log.h"
#include "realtime/ws_connection.h"

#include <boost/asio/dispatch.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>

namespace nimbrel::realtime {

namespace {

// An upgrade is checked, then answered (the handshake has 15 s), then joins
// the hub; a session closed within that span is remembered for longer.
constexpr std::chrono::minutes remember_endings{2};

std::shared_ptr<const std::string> serialize_shared(const boost::json::value& message) {
    return std::make_shared<const std::string>(boost::json::serialize(message));
}

}  // namespace

Hub::Hub(std::size_t max_queued_messages) : max_queued_(max_queued_messages) { }

void Hub::set_authenticator(Authenticator authenticator) {
    std::lock_guard lock(mutex_);
    authenticator_ = std::move(authenticator);
}

UpgradeDecision Hub::authenticate(const http::Request& request) const {
    // The check runs on a copy, outside the lock, so it may take its time or call the hub, whose
    // mutex is not recursive.
    Authenticator authenticator;
    {
        std::lock_guard lock(mutex_);
        authenticator = authenticator_;
    }
    return authenticator ? authenticator(request) : UpgradeDecision{};
}

void Hub::on(std::string type, MessageHandler handler) {
    std::lock_guard lock(mutex_);
    // A second handler for the same type replaces the first.
    handlers_[std::move(type)] = std::move(handler);
}

std::vector<std::shared_ptr<WsConnection>> Hub::snapshot() const {
    std::vector<std::shared_ptr<WsConnection>> list;
    std::lock_guard lock(mutex_);
    list.reserve(connections_.size());
    for (const auto& [key, entry] : connections_)
        if (auto connection = entry.connection.lock()) list.push_back(std::move(connection));
    return list;
}

void Hub::broadcast(const boost::json::value& message) {
    auto text = serialize_shared(message);
    send_each([&](const Peer&) { return text; });
}

std::size_t Hub::send_to_user(std::string_view user_id, const boost::json::value& message) {
    // An empty id marks anonymous peers, so without this check it would reach all of them.
    if (user_id.empty()) return 0;
    auto text = serialize_shared(message);
    return send_each([&](const Peer& peer) { return peer.user_id == user_id ? text : nullptr; });
}

std::size_t Hub::send_each(const Picker& pick) {
    using Delivery = std::pair<std::shared_ptr<WsConnection>, std::shared_ptr<const std::string>>;
    std::vector<Delivery> at_home, elsewhere;
    {
        std::lock_guard lock(mutex_);
        at_home.reserve(connections_.size());
        for (const auto& [key, entry] : connections_) {
            auto text = pick(entry.peer);
            if (!text) continue;
            // A connection that is already gone is skipped and not counted.
            if (auto connection = entry.connection.lock())
                (entry.at_home ? at_home : elsewhere).emplace_back(std::move(connection), std::move(text));
        }
    }
    // Counted before at_home is moved into the hand-over below: 3 sockets at home and 1 elsewhere
    // give 4.
    const std::size_t count = at_home.size() + elsewhere.size();
    for (auto& [connection, text] : elsewhere) connection->send(std::move(text));
    if (!at_home.empty()) {
        // Inline when this is the home thread (an event sent from a request
        // or a message it serves), else one hand-over for all of them, in
        // the order events are sent.
        auto deliver = [list = std::move(at_home)]() mutable {
            for (auto& [connection, text] : list) connection->deliver(std::move(text));
        };
        // home_ has a value here, because add marks an entry at_home only when it is set.
        boost::asio::dispatch(*home_, std::move(deliver));
    }
    return count;
}

// Changes the hub's copy of the peer, which is what pickers see; the connection's own peer is not
// touched.
void Hub::set_role(std::string_view user_id, std::string_view role) {
    std::lock_guard lock(mutex_);
    for (auto& [key, entry] : connections_)
        if (entry.peer.user_id == user_id) entry.peer.role = std::string(role);
}

std::size_t Hub::close_session(std::string_view session) {
    if (session.empty()) return 0;
    std::vector<std::shared_ptr<WsConnection>> ending;
    {
        // The ending is recorded and the sockets are collected under one lock. A socket of this
        // session is thus either found here or, if it joins later, turned away by add.
        std::lock_guard lock(mutex_);
        const auto now = Clock::now();
        forget_old_endings(now);
        std::string ended_session(session);
        ended_order_.emplace_back(now, ended_session);
        ended_[std::move(ended_session)] = now;
        for (const auto& [key, entry] : connections_)
            if (entry.peer.session == session)
                if (auto connection = entry.connection.lock()) ending.push_back(std::move(connection));
    }
    for (const auto& connection : ending) connection->close();
    return ending.size();
}

std::vector<std::string> Hub::sessions() const {
    std::vector<std::string> list;
    std::lock_guard lock(mutex_);
    for (const auto& [key, entry] : connections_)
        if (!entry.peer.session.empty() && std::find(list.begin(), list.end(), entry.peer.session) == list.end())
            list.push_back(entry.peer.session);
    return list;
}

std::size_t Hub::connection_count() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

void Hub::close_all() {
    for (const auto& connection : snapshot()) connection->close();
}

bool Hub::add(const std::shared_ptr<WsConnection>& connection) {
    Peer peer = connection->peer();
    std::lock_guard lock(mutex_);
    // Anonymous sockets have no session that could have ended, so they skip this check.
    if (!peer.session.empty() && !ended_.empty()) {
        forget_old_endings(Clock::now());
        if (ended_.contains(peer.session)) return false;
    }
    const bool at_home = home_ && connection->executor() == boost::asio::any_io_executor(*home_);
    // Numbers are not reused, so the map's key order stays the order of joining.
    const std::uint64_t number = ++joined_;
    connections_.emplace(number, Entry{connection, std::move(peer), at_home});
    joined_as_[connection.get()] = number;
    return true;
}

void Hub::forget_old_endings(Clock::time_point now) {
    while (!ended_order_.empty() && now - ended_order_.front().first > remember_endings) {
        auto& [when, session] = ended_order_.front();
        // A session closed twice has two entries in the queue but one time in ended_, the later.
        // Closed at 0:00 and 1:30, it loses its first queue entry after 2:00 but stays remembered
        // until after 3:30.
        if (auto it = ended_.find(session); it != ended_.end() && it->second == when) ended_.erase(it);
        ended_order_.pop_front();
    }
}

void Hub::remove(const WsConnection* connection) {
    std::lock_guard lock(mutex_);
    // A socket that add turned away is not in the register, so removing it does nothing.
    if (auto it = joined_as_.find(connection); it != joined_as_.end()) {
        connections_.erase(it->second);
        joined_as_.erase(it);
    }
}

void Hub::handle_text(WsConnection& connection, std::string_view text) {
    static const auto pong = std::make_shared<const std::string>(R"({"type":"pong"})");
    static const boost::json::value no_data;

    boost::system::error_code ec;
    boost::json::value value = boost::json::parse(text, ec);
    // Each step passes nullptr on, so bad JSON, a non-object, and a missing or non-string type all
    // end in the one check below.
    const boost::json::object* envelope = ec ? nullptr : value.if_object();
    const boost::json::value* type_value = envelope ? envelope->if_contains("type") : nullptr;
    const boost::json::string* type = type_value ? type_value->if_string() : nullptr;
    if (!type) {
        http::log_line("ws: ignored a frame that is not a JSON envelope with a \"type\"");
        return;
    }
    // Answered before the lookup, so a handler registered for "ping" is not reached.
    if (*type == "ping") {
        connection.send(pong);
        return;
    }

    MessageHandler handler;
    {
        std::lock_guard lock(mutex_);
        if (auto it = handlers_.find(std::string(type->c_str(), type->size())); it != handlers_.end()) handler = it->second;
    }
    if (!handler) {
        http::log_line("ws: ignored a message of unknown type \"" + http::printable(*type, 64) + "\"");
        return;
    }
    const boost::json::value* data = envelope->if_contains("data");
    try {
        // data points into the parsed value, which ends with this call; a handler must copy what
        // it wants to keep.
        handler(connection, data ? *data : no_data);
    } catch (const std::exception& e) {
        // A handler's exception ends here: it is logged, the client gets no answer from this
        // function, and the socket is not closed.
        http::log_line("ws: handler for \"" + http::printable(*type, 64) + "\" failed: " + e.what());
    }
}

}  // namespace nimbrel::realtime
