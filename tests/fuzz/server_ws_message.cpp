// The server's reading of live channel messages: the frames a client sends
// on an accepted /ws socket (Beast's frame reader with the server's message
// limit) and the text messages the hub reads from them (envelope, "type",
// "data", the built-in ping).
//
// The first byte picks the form of the input:
// - text: the rest is one text message, handed to the hub as the socket does.
// - frames: the rest describes frames (flags, opcode, masking, length form,
//   payload) that a client writes on a real socket after the handshake,
//   then it closes; WsConnection::run reads them to the end.
// Checked beyond crashes: the hub hands a handler only envelopes whose type
// it registered, with the envelope's data (null when absent).
#include "fuzz_check.h"

#include "realtime/hub.h"
#include "realtime/ws_connection.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/json/parse.hpp>

#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace nimbrel;
namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

std::string_view current; // the message being read, for the handler's check

realtime::Hub& hub()
{
    static realtime::Hub& h = []() -> realtime::Hub& {
        auto& hub = *new realtime::Hub(8);
        hub.on("typing", [](realtime::WsConnection&, const boost::json::value& data) {
            boost::system::error_code ec;
            const boost::json::value whole = boost::json::parse(current, ec);
            if (ec || !whole.is_object())
                return; // a frame's message: checked by the text form
            const boost::json::value* expected = whole.as_object().if_contains("data");
            if (data != (expected ? *expected : boost::json::value()))
                fuzz::fail("a handler got other data than the envelope's");
        });
        hub.on("fail",
            [](realtime::WsConnection&, const boost::json::value&) { throw std::runtime_error("handler failure"); });
        return hub;
    }();
    return h;
}

void readText(std::string_view text)
{
    asio::io_context io;
    auto connection = std::make_shared<realtime::WsConnection>(boost::beast::tcp_stream(io), hub(), realtime::Peer {});
    current = text;
    hub().handle_text(*connection, text);
    io.poll(); // the answers are queued on the connection's executor
}

// Reads the input from the front, byte by byte; zeros once it is used up.
struct Cursor {
    std::string_view rest;
    std::uint8_t byte()
    {
        if (rest.empty())
            return 0;
        const auto b = static_cast<std::uint8_t>(rest.front());
        rest.remove_prefix(1);
        return b;
    }
    std::string_view take(std::size_t n)
    {
        const std::string_view taken = rest.substr(0, n);
        rest.remove_prefix(taken.size());
        return taken;
    }
};

// One client frame, described as: flags (FIN, RSV, opcode: the frame's first
// byte), form, payload length (2 bytes, little-endian), then the declared
// length (4 bytes, when form & 0x40), the mask key (4 bytes, when masked and
// form & 0x08) and the payload. The form says: 0x80 unmasked (a client must
// mask), 0x40 a declared length other than the payload's, bits 4-5 the
// length encoding (7, 16 or 64 bits).
void appendFrame(std::string& out, Cursor& in)
{
    const std::uint8_t flags = in.byte();
    const std::uint8_t form = in.byte();
    std::size_t size = in.byte();
    size |= std::size_t {in.byte()} << 8;
    const bool masked = (form & 0x80) == 0;
    std::uint64_t length = size;
    if (form & 0x40) {
        length = 0;
        for (int i = 0; i < 4; ++i)
            length = length << 8 | in.byte();
    }
    std::uint8_t key[4] = {0, 0, 0, 0};
    if (masked && (form & 0x08))
        for (auto& k : key)
            k = in.byte();
    const std::string_view payload = in.take(size);
    out += static_cast<char>(flags);
    const int mask = masked ? 0x80 : 0;
    switch ((form >> 4) & 3) {
    case 0:
        if (length < 126) {
            out += static_cast<char>(mask | length);
            break;
        }
        [[fallthrough]];
    case 1:
        if (length <= 0xffff) {
            out += static_cast<char>(mask | 126);
            out += static_cast<char>(length >> 8);
            out += static_cast<char>(length);
            break;
        }
        [[fallthrough]];
    default:
        out += static_cast<char>(mask | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            out += static_cast<char>(length >> shift);
    }
    if (masked)
        out.append(reinterpret_cast<const char*>(key), 4);
    for (std::size_t i = 0; i < payload.size(); ++i)
        out += static_cast<char>(payload[i] ^ key[i % 4]);
}

asio::awaitable<void> serve(std::shared_ptr<realtime::WsConnection> connection, http::Request upgrade)
{
    auto run = connection->run(std::move(upgrade), "nimbrel", std::chrono::seconds(30));
    co_await std::move(run);
}

void readFrames(std::string_view input)
{
    Cursor in {input};
    std::string frames;
    while (!in.rest.empty() && frames.size() < 64 * 1024)
        appendFrame(frames, in);

    // A connected pair of local stream sockets stands for the TCP connection:
    // the same reads and writes, and no ports left in TIME_WAIT by the
    // hundreds of thousands of connections a run opens.
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        std::abort();
    asio::io_context io;
    tcp::socket client(io);
    tcp::socket served(io);
    client.assign(tcp::v4(), ends[0]);
    served.assign(tcp::v4(), ends[1]);

    http::Request upgrade {http::Verb::get, "/ws?sessionId=x", 11};
    upgrade.set(http::Field::host, "127.0.0.1");
    upgrade.set(http::Field::upgrade, "websocket");
    upgrade.set(http::Field::connection, "Upgrade");
    upgrade.set(http::Field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
    upgrade.set(http::Field::sec_websocket_version, "13");
    auto connection = std::make_shared<realtime::WsConnection>(boost::beast::tcp_stream(std::move(served)), hub(),
        realtime::Peer {"u1", "USER", "s", realtime::Channel::tickets});
    current = {};
    asio::co_spawn(io, serve(connection, std::move(upgrade)), asio::detached);
    connection.reset();

    // The client writes its frames, then ends its side; whatever the server
    // answers is read and dropped until it closes.
    asio::async_write(client, asio::buffer(frames), [&](boost::system::error_code, std::size_t) {
        boost::system::error_code ignored;
        client.shutdown(tcp::socket::shutdown_send, ignored);
    });
    std::array<char, 4096> sink;
    std::function<void(boost::system::error_code, std::size_t)> drain = [&](boost::system::error_code ec, std::size_t) {
        if (!ec)
            client.async_read_some(asio::buffer(sink), drain);
    };
    client.async_read_some(asio::buffer(sink), drain);
    io.run();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1) {
        readFrames(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    } else {
        readText(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    }
    return 0;
}
