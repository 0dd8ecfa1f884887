#pragma once

#include "config/config.h"
#include "db/pool.h"
#include "http/router.h"

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>

namespace nimbrel::realtime {
class Hub;
}

namespace nimbrel::http {

// What every connection shares; it outlives all of them.
struct ServerContext {
    const config::Config& config;
    const Router& router;
    db::Pool& db;
    realtime::Hub& hub;
};

// Serves one connection: keep-alive requests one after the other, with the
// header, body and idle time-outs and the body limits; hands a /ws upgrade
// over to the hub.
boost::asio::awaitable<void> run_session(boost::beast::tcp_stream stream, const ServerContext& context);

}  // namespace nimbrel::http
