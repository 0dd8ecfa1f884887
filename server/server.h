#pragma once

#include "accounts/accounts.h"
#include "config/config.h"
#include "db/migrations.h"
#include "db/pool.h"
#include "http/listener.h"
#include "http/router.h"
#include "realtime/hub.h"
#include "services.h"
#include "uploads/store.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel {

// data_dir/scheduler.db; creates the data folder when it is missing.
std::string database_path(const config::Config& config);

// Migrates the database and runs the demo seed steps; returns the lines that
// say what was done.
std::vector<std::string> seed_database(db::Connection& connection, const config::Config& config);

// The whole server: database, routes, /ws hub and listener.
class Server {
public:
    // Creates the data folder, opens and migrates the database (throws
    // db::SchemaTooNew for a database of a newer program) and registers the
    // built-in routes. More routes may be added until start().
    explicit Server(config::Config config);
    ~Server();

    http::Router& router() { return router_; }
    realtime::Hub& hub() { return hub_; }
    // Sessions and role checks for the handlers of every resource.
    accounts::Auth& auth() { return accounts_->auth; }
    accounts::Accounts& accounts() { return *accounts_; }
    uploads::Store& uploads() { return *uploads_; }
    db::Pool& db() { return *db_; }
    const config::Config& config() const { return config_; }
    // What every resource's register_routes gets.
    Services& services() { return *services_; }

    // Binds and starts accepting; returns the port (the real one for port 0).
    std::uint16_t start();
    // "http://ADDRESS:PORT" once started.
    std::string base_url() const;
    // Stops on SIGINT and SIGTERM.
    void stop_on_signals();
    // Runs the I/O threads until stop(); call after start().
    void run();
    // Stops accepting and ends every connection. Thread-safe.
    void stop();

private:
    static constexpr std::chrono::seconds session_sweep_interval{15};
    void sweep_sessions();

    config::Config config_;
    std::unique_ptr<db::Pool> db_;
    http::Router router_;
    realtime::Hub hub_;
    http::ServerContext context_;
    std::unique_ptr<uploads::Store> uploads_;
    // Outlives the I/O context: requests waiting for a password check refer to it.
    std::unique_ptr<accounts::Accounts> accounts_;
    accounts::SignInThrottle sign_in_throttle_;
    std::unique_ptr<Services> services_;
    // One I/O context per I/O thread, each run by that thread alone: a
    // connection lives on one of them (given out in turn as they are
    // accepted) and its handlers never run concurrently, without a strand or
    // a lock shared between the threads. The first also runs the listener,
    // the signals and the session sweep, and every /ws socket moves onto it
    // (the hub's home: one thread writes an event to all of them). Destroyed before everything above,
    // so connections still open at the end can unregister from the hub while
    // their coroutines are torn down.
    std::vector<std::unique_ptr<boost::asio::io_context>> ios_;
    std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> keep_running_;
    boost::asio::io_context& io_;
    std::optional<boost::asio::signal_set> signals_;
    std::optional<boost::asio::steady_timer> sweep_timer_;
    std::unique_ptr<http::Listener> listener_;
    std::uint16_t port_ = 0;
};

}  // namespace nimbrel
