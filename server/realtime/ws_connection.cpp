#include "realtime/ws_connection.h"

#include "http/completion.h"
#include "http/request_log.h"
#include "http/response.h"
#include "realtime/hub.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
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

WsConnection::WsConnection(beast::tcp_stream stream, Hub& hub, Peer peer)
    : ws_(std::move(stream)), hub_(hub), peer_(std::move(peer)), wake_(ws_.get_executor()) { }

WsConnection::~WsConnection() { hub_.remove(this); }

asio::awaitable<void> write_loop(std::shared_ptr<WsConnection> self) {
    while (!self->closed_) {
        if (self->queue_.empty()) {
            self->wake_.expires_at(asio::steady_timer::time_point::max());
            auto wait = self->wake_.async_wait(tuple_token);
            co_await std::move(wait);
            continue;
        }
        auto text = self->queue_.front();
        auto write = self->ws_.async_write(asio::buffer(*text), tuple_token);
        auto [ec, n] = co_await std::move(write);
        if (ec) {
            self->drop();
            break;
        }
        self->queue_.pop_front();
    }
}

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

    auto self = shared_from_this();
    if (!hub_.add(self)) {
        drop();  // its session was closed while the handshake was answered
        co_return;
    }
    enqueue(std::make_shared<const std::string>(R"({"type":"connected","data":{}})"));
    auto writer = write_loop(self);
    asio::co_spawn(ws_.get_executor(), std::move(writer), asio::detached);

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
    closed_ = true;
    wake_.cancel();
}

void WsConnection::send(std::shared_ptr<const std::string> text) {
    auto post = [self = shared_from_this(), text = std::move(text)]() mutable { self->enqueue(std::move(text)); };
    asio::post(ws_.get_executor(), std::move(post));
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
    wake_.cancel();
}

void WsConnection::drop() {
    closed_ = true;
    wake_.cancel();
    beast::get_lowest_layer(ws_).close();
}

}  // namespace nimbrel::realtime
