#pragma once

#include "http/session.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <vector>

namespace nimbrel::http {

// Accepts connections and starts a session for each on one of `workers`, in
// turn. A worker is the executor of an I/O context that one thread runs, so a
// connection's handlers never run at the same time.
class Listener {
public:
    // Binds and listens; throws boost::system::system_error when it cannot.
    Listener(boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& endpoint, const ServerContext& context,
             std::vector<boost::asio::any_io_executor> workers);

    std::uint16_t port() const { return port_; }
    void start();
    // Stops accepting; open connections are not touched. Thread-safe.
    void stop();

private:
    boost::asio::io_context& io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    const ServerContext& context_;
    std::vector<boost::asio::any_io_executor> workers_;
    std::uint16_t port_ = 0;
};

}  // namespace nimbrel::http
