/*
 * Drives Beast's synchronous WebSocket stream over a loopback TCP connection. WsClient and
 * ws_upgrade_reply both connect and prepare the request through connect_and_decorate, then do the
 * handshake: the first throws on a refusal, the second hands back the answer. The later calls
 * block until they finish or throw.
 */
#include "support/ws_client.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json/parse.hpp>

namespace nimbrel::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

// io stands before ws because the stream is built on it and has to be destroyed first.
struct WsClient::State {
    asio::io_context io;
    websocket::stream<asio::ip::tcp::socket> ws{io};
    websocket::response_type handshake;
    Reply reply;
};

namespace {

void connect_and_decorate(websocket::stream<asio::ip::tcp::socket>& ws, std::uint16_t port, const std::string& subprotocols,
                          const Headers& headers) {
    ws.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
    // The decorator runs later, during the handshake, so it captures copies. set replaces a field
    // of the same name, so of two headers with one name the last stays.
    ws.set_option(websocket::stream_base::decorator([subprotocols, headers](websocket::request_type& request) {
        if (!subprotocols.empty()) request.set(beast::http::field::sec_websocket_protocol, subprotocols);
        for (const auto& [name, value] : headers) request.set(name, value);
    }));
}

}  // namespace

WsClient::WsClient(std::uint16_t port, const std::string& target, const std::string& subprotocols, const Headers& headers)
    : state_(std::make_unique<State>()) {
    connect_and_decorate(state_->ws, port, subprotocols, headers);
    state_->ws.handshake(state_->handshake, "127.0.0.1:" + std::to_string(port), target);
    state_->reply = state_->handshake;
}

WsClient::~WsClient() {
    boost::system::error_code ignored;
    // Closes the socket without a WebSocket close frame, so the server sees the connection drop
    // unless close() was called before.
    state_->ws.next_layer().close(ignored);
}

const Reply& WsClient::handshake_reply() const { return state_->reply; }

void WsClient::send_text(std::string_view text) {
    // The stream keeps this mode until it is changed, so both send methods set it before each
    // write.
    state_->ws.text(true);
    state_->ws.write(asio::buffer(text));
}

void WsClient::send_binary(std::string_view bytes) {
    state_->ws.binary(true);
    state_->ws.write(asio::buffer(bytes));
}

std::string WsClient::read_text() {
    beast::flat_buffer buffer;
    state_->ws.read(buffer);
    return beast::buffers_to_string(buffer.data());
}

// Messages of other types are dropped and cannot be read later, so call this in the order the
// messages are expected. JSON that is not an object or has no string "type" is skipped; text that
// is not JSON throws, and so does the end of the connection.
boost::json::value WsClient::read_until_type(std::string_view type) {
    for (;;) {
        boost::json::value message = boost::json::parse(read_text());
        const auto* object = message.if_object();
        const auto* found = object ? object->if_contains("type") : nullptr;
        if (found && found->is_string() && found->as_string() == type) return message;
    }
}

void WsClient::close() { state_->ws.close(websocket::close_code::normal); }

Reply ws_upgrade_reply(std::uint16_t port, const std::string& target, const Headers& headers) {
    asio::io_context io;
    websocket::stream<asio::ip::tcp::socket> ws{io};
    connect_and_decorate(ws, port, {}, headers);
    websocket::response_type response;
    boost::system::error_code ec;
    // With an error code a refusal does not throw, and the response still holds what the server
    // answered.
    ws.handshake(response, "127.0.0.1:" + std::to_string(port), target, ec);
    return response;
}

}  // namespace nimbrel::test
