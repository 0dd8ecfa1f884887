/*
 * Talks to a server on the loopback address in two ways. http_request opens a connection for each
 * call, lets Beast write a well-formed request and reads one response. RawConnection holds a bare
 * socket for tests that send broken or partial bytes, or need to see when the server hangs up. Its
 * read_reply leaves surplus bytes in pending_ and read_until_closed hands those out first, so the
 * two can follow each other on one connection.
 */
#include "support/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/json/parse.hpp>

#include <stdexcept>

namespace nimbrel::test {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;

// Blocks without a time limit; a failed connect, write or read throws.
Reply http_request(std::uint16_t port, const OutgoingRequest& outgoing) {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    bhttp::request<bhttp::string_body> request{outgoing.method, outgoing.target, 11};
    request.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port));
    // set replaces an earlier value, so a caller can override Host, and a name given twice keeps
    // the last value.
    for (const auto& [name, value] : outgoing.headers) request.set(name, value);
    request.body() = outgoing.body;
    // Adds the Content-Length. A GET without a body goes out with none, while an empty POST states
    // a length of 0.
    if (!outgoing.body.empty() || outgoing.method == bhttp::verb::post) request.prepare_payload();
    bhttp::write(socket, request);
    boost::beast::flat_buffer buffer;
    bhttp::response_parser<bhttp::string_body> parser;
    parser.body_limit(64u * 1024u * 1024u);  // served uploads may exceed Beast's default 8 MB
    bhttp::read(socket, buffer, parser);
    Reply reply = parser.release();
    // The server may already have closed its side, and the reply is complete by now, so a failed
    // shutdown does not matter.
    boost::system::error_code ignored;
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    return reply;
}

Reply http_get(std::uint16_t port, const std::string& target) { return http_request(port, {.target = target}); }

boost::json::value json_of(const Reply& reply) { return boost::json::parse(reply.body()); }

Reply parse_reply(const std::string& raw) {
    bhttp::response_parser<bhttp::string_body> parser;
    // Without eager mode the parser would stop after the headers and leave the body unread.
    parser.eager(true);
    boost::system::error_code ec;
    parser.put(asio::buffer(raw), ec);
    // A body with no stated length can run until the connection ends, so the parser is told that
    // no more input follows.
    if (ec == bhttp::error::need_more && parser.is_header_done() && !parser.content_length()) parser.put_eof(ec);
    // Empty or cut-off headers give a default Reply instead of an exception.
    if (!parser.is_header_done()) return Reply{};
    return parser.release();
}

RawConnection::RawConnection(std::uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
}

RawConnection::~RawConnection() { close(); }

// Resetting the descriptor makes a second call harmless, such as the destructor after an explicit
// close. Otherwise it could close a descriptor that has since been given the same number.
void RawConnection::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool RawConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns writing
        // to a closed connection into an error return; the default signal would end the test
        // program.
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

RawConnection::Received RawConnection::read_until_closed(std::chrono::milliseconds limit) {
    Received received;
    // Bytes that read_reply received beyond its own reply come first.
    received.bytes = std::move(pending_);
    pending_.clear();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd_, POLLIN, 0};
        // Waits in steps of 50 ms so that the deadline is checked even when nothing arrives.
        if (poll(&p, 1, 50) <= 0) continue;
        char chunk[16384];
        ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        // An orderly close and an error such as a reset both count as closed; running out of time
        // leaves the flag false.
        if (n <= 0) {
            received.closed = true;
            break;
        }
        received.bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return received;
}

Reply RawConnection::read_reply(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Each round parses pending_ from its start with a new parser, so a reply may arrive in
        // any number of pieces.
        bhttp::response_parser<bhttp::string_body> parser;
        parser.eager(true);
        boost::system::error_code ec;
        std::size_t used = parser.put(asio::buffer(pending_), ec);
        if (parser.is_done()) {
            // Removes just the bytes of this reply. If 200 bytes hold replies of 120 and 80, this
            // call drops 120 and the next one returns the second without reading the socket.
            pending_.erase(0, used);
            return parser.release();
        }
        if (std::chrono::steady_clock::now() > deadline) return Reply{};
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char chunk[16384];
        ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        // Nothing more can come, so parse_reply gets what there is and can finish a body that ends
        // with the connection.
        if (n <= 0) return parse_reply(pending_);
        pending_.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace nimbrel::test
