#pragma once

#include "http/types.h"
#include "realtime/hub.h"

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <deque>
#include <memory>
#include <string>

namespace nimbrel::realtime {

// One accepted /ws connection. Reading and writing run on the thread of the
// I/O context it lives on (the hub's home); other threads hand messages over
// through send(), which queues them.
// A message handed over to an idle socket is written in the same step that
// queues it; the next one starts from the completion of the one before.
// Messages are shared, immutable texts: one serialized event serves every
// socket it goes to. A reader that lets more than the hub's cap pile up
// (the one being written counts) is dropped.
class WsConnection : public std::enable_shared_from_this<WsConnection> {
public:
    WsConnection(boost::beast::tcp_stream stream, Hub& hub, Peer peer);
    ~WsConnection();

    // Answers the handshake (echoing the subprotocol when not empty), then reads
    // until the client leaves. The caller keeps the connection alive meanwhile.
    boost::asio::awaitable<void> run(http::Request upgrade, std::string subprotocol, std::chrono::milliseconds idle_timeout);

    // Thread-safe.
    void send(std::shared_ptr<const std::string> text);
    void close();
    // send() for a caller already on the connection's own thread (the hub
    // delivering an event there).
    void deliver(std::shared_ptr<const std::string> text) { enqueue(std::move(text)); }
    boost::asio::any_io_executor executor() { return ws_.get_executor(); }

    const std::string& user_id() const { return peer_.user_id; }
    // Who opened the socket; the role is the one at that time (the hub keeps
    // the current one).
    const Peer& peer() const { return peer_; }

private:
    struct Written;
    void enqueue(std::shared_ptr<const std::string> text);
    void write_front();
    void written(boost::system::error_code ec);
    void drop();

    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    Hub& hub_;
    Peer peer_;
    // The front one is being written while `writing_`.
    std::deque<std::shared_ptr<const std::string>> queue_;
    bool writing_ = false;
    bool closed_ = false;
};

}  // namespace nimbrel::realtime
