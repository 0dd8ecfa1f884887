#include "realtime/ws_connection.h"

#include "http/completion.h"
#include "http/request_log.h"
#include "http/response.h"
#include "realtime/hub.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

namespace nimbrel::realtime {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using http::tuple_token;

namespace {

constexpr std::size_t max_message_bytes = 1024 * 1024;
constexpr std::chrono::seconds handshake_timeout{15};

}  // namespace

// The end of one message's write. It continues the connection's chain of
// writes and says so: Asio then queues it on the thread that started the
// write, to run once that thread's current handler is done, instead of
// handing it to another thread and waking that one. An event going out to a
// thousand sockets is then written and completed by one thread, without a
// wake-up per socket.
struct WsConnection::Written {
    std::shared_ptr<WsConnection> self;
    void operator()(boost::system::error_code ec, std::size_t) const { self->written(ec); }
    friend bool asio_handler_is_continuation(Written*) { return true; }
};

WsConnection::WsConnection(beast::tcp_stream stream, Hub& hub, Peer peer)
    : ws_(std::move(stream)), hub_(hub), peer_(std::move(peer)) { }

WsConnection::~WsConnection() { hub_.remove(this); }

asio::awaitable<void> WsConnection::run(http::Request upgrade, std::string subprotocol, std::chrono::milliseconds idle_timeout) {
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = handshake_timeout;
    timeouts.idle_timeout = idle_timeout;
    timeouts.keep_alive_pings = true;
    ws_.set_option(timeouts);
    ws_.set_option(websocket::stream_base::decorator([subprotocol](websocket::response_type& response) {
        response.set(http::Field::server, http::server_name);
        response.set(http::Field::date, http::http_date(std::chrono::system_clock::now()));
        if (!subprotocol.empty()) response.set(http::Field::sec_websocket_protocol, subprotocol);
    }));
    ws_.read_message_max(max_message_bytes);

    auto accept = ws_.async_accept(upgrade, tuple_token);
    auto [accept_error] = co_await std::move(accept);
    if (accept_error) co_return;

    static const auto connected = std::make_shared<const std::string>(R"({"type":"connected","data":{}})");
    if (!hub_.add(shared_from_this())) {
        drop();  // its session was closed while the handshake was answered
        co_return;
    }
    enqueue(connected);

    beast::flat_buffer buffer;
    while (!closed_) {
        auto read = ws_.async_read(buffer, tuple_token);
        auto [ec, n] = co_await std::move(read);
        if (ec) break;
        if (ws_.got_text()) {
            std::string_view text(static_cast<const char*>(buffer.data().data()), buffer.size());
            hub_.handle_text(*this, text);
        } else {
            http::log_line("ws: ignored a binary frame");
        }
        buffer.consume(buffer.size());
    }
    // A write still under way ends with the socket; nothing new is queued.
    closed_ = true;
}

void WsConnection::send(std::shared_ptr<const std::string> text) {
    // Dispatched: on an I/O thread, and the connection's strand not busy on
    // another one, the message is queued and its write started right here
    // (an event for many sockets goes out from the loop that picks them);
    // otherwise it waits its turn on the strand.
    auto hand_over = [self = shared_from_this(), text = std::move(text)]() mutable { self->enqueue(std::move(text)); };
    asio::dispatch(ws_.get_executor(), std::move(hand_over));
}

void WsConnection::close() {
    auto post = [self = shared_from_this()] { self->drop(); };
    asio::post(ws_.get_executor(), std::move(post));
}

void WsConnection::enqueue(std::shared_ptr<const std::string> text) {
    if (closed_) return;
    if (queue_.size() >= hub_.max_queued_messages()) {
        http::log_line("ws: dropped a connection that does not read its messages");
        drop();
        return;
    }
    queue_.push_back(std::move(text));
    if (!writing_) write_front();
}

void WsConnection::write_front() {
    writing_ = true;
    ws_.async_write(asio::buffer(*queue_.front()), Written{shared_from_this()});
}

void WsConnection::written(boost::system::error_code ec) {
    writing_ = false;
    if (ec) {
        drop();
        return;
    }
    queue_.pop_front();
    if (!closed_ && !queue_.empty()) write_front();
}

void WsConnection::drop() {
    closed_ = true;
    beast::get_lowest_layer(ws_).close();
}

}  // namespace nimbrel::realtime
