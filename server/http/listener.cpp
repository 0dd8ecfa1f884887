/*
 * Accepts TCP connections and hands each to a session coroutine on one of the workers. The
 * constructor opens, binds and listens, start() launches the accept loop, and stop() closes the
 * acceptor, which is what ends the loop. The loop holds references to the acceptor, the context
 * and the worker list, so the Listener and the context must outlive it.
 */
#include "http/listener.h"

#include "http/completion.h"
#include "http/request_log.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace nimbrel::http {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

asio::awaitable<void> accept_loop(tcp::acceptor& acceptor, const ServerContext& context,
                                  const std::vector<asio::any_io_executor>& workers) {
    // With three workers the index runs 0, 1, 2, 0; a failed accept uses up its turn too. The list
    // must not be empty, which the constructor ensures.
    for (std::size_t next = 0;; next = (next + 1) % workers.size()) {
        const asio::any_io_executor& worker = workers[next];
        // Passing the worker ties the new socket to that executor, not to the acceptor's.
        auto accept = acceptor.async_accept(worker, tuple_token);
        auto [ec, socket] = co_await std::move(accept);
        // The is_open() test also catches a close made while the loop was pausing below.
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
        if (ec) {
            // Usually out of file descriptors: wait a little instead of spinning.
            log_line("accept failed: " + ec.message());
            asio::steady_timer pause(acceptor.get_executor(), std::chrono::milliseconds(50));
            auto wait = pause.async_wait(tuple_token);
            co_await std::move(wait);
            continue;
        }
        boost::system::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto session = run_session(boost::beast::tcp_stream(std::move(socket)), context);
        asio::co_spawn(worker, std::move(session), asio::detached);
    }
}

}  // namespace

Listener::Listener(asio::io_context& io, const tcp::endpoint& endpoint, const ServerContext& context,
                   std::vector<asio::any_io_executor> workers)
    : io_(io), acceptor_(io), context_(context), workers_(std::move(workers)) {
    if (workers_.empty()) workers_.emplace_back(io.get_executor());
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
    // Read back from the socket, because port 0 lets the system choose one.
    port_ = acceptor_.local_endpoint().port();
}

void Listener::start() {
    auto loop = accept_loop(acceptor_, context_, workers_);
    asio::co_spawn(acceptor_.get_executor(), std::move(loop), asio::detached);
}

void Listener::stop() {
    // The acceptor lives on its context's thread; close it there.
    asio::post(acceptor_.get_executor(), [this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
    });
}

}  // namespace nimbrel::http
