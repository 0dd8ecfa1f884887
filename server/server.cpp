/*
 * Builds the server, runs its I/O threads and takes it down. The constructor migrates the
 * database, creates the stores and the services that refer to them, and registers the resources'
 * routes on one router. start() then binds the listener, and run() gives each further I/O context
 * a thread while the calling thread runs the first. That first context also carries the signal
 * wait and the session sweep. The order is construct, start(), run(); stop() makes run() return.
 */
#include "server.h"

#include "bookings/bookings.h"
#include "calendar/calendar.h"
#include "db/seed.h"
#include "http/request_context.h"
#include "http/request_log.h"
#include "http/response.h"
#include "notifications/notifications.h"
#include "realtime/channels.h"
#include "rooms/rooms.h"
#include "tickets/tickets.h"
#include "version/version_routes.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <boost/json/value.hpp>

#include <filesystem>
#include <thread>

namespace nimbrel {

namespace asio = boost::asio;

namespace {

// Two applied migrations "a" and "b" that lead to version 2 read "schema: applied [a] [b], now at
// version 2".
std::string describe(const db::MigrationReport& report) {
    if (report.applied.empty()) return "schema: up to date at version " + std::to_string(report.to_version);
    std::string line = "schema: applied";
    for (const auto& name : report.applied) line += " [" + name + "]";
    return line + ", now at version " + std::to_string(report.to_version);
}

void register_health(http::Router& router) {
    router.get("/api/health",
               [](http::RequestContext&) { return http::json_text_response(http::Status::ok, R"({"status":"ok"})"); });
}

// Each context is run by one thread only: the hint lets Asio skip locking
// for the handlers that thread posts to itself.
std::vector<std::unique_ptr<asio::io_context>> make_contexts(unsigned threads) {
    std::vector<std::unique_ptr<asio::io_context>> list;
    // A setting of 0 threads still makes one context, which the constructor needs for
    // ios_.front().
    for (unsigned i = 0; i < std::max(1u, threads); ++i) list.push_back(std::make_unique<asio::io_context>(1));
    return list;
}

}  // namespace

std::string database_path(const config::Config& config) {
    // Has to happen before the pool opens the file, as opening a database does not create its
    // folder.
    std::filesystem::create_directories(config.data_dir);
    return (std::filesystem::path(config.data_dir) / "scheduler.db").string();
}

std::vector<std::string> seed_database(db::Connection& connection, const config::Config& config) {
    std::vector<std::string> lines{"database: " + connection.path()};
    // Migrations go first because the seed steps write to the tables they create.
    lines.push_back(describe(db::migrate(connection, db::server_migrations())));
    auto seeded = db::run_seed_steps(connection, db::demo_seed_steps(config));
    if (seeded.empty()) seeded.push_back("demo data: nothing to add yet");
    lines.insert(lines.end(), seeded.begin(), seeded.end());
    return lines;
}

// Members are initialized in the order the class declares them, not in the order written here.
// config_ comes first and takes over the parameter, so everything after it must read config_.
Server::Server(config::Config config)
    : config_(std::move(config)), db_(std::make_unique<db::Pool>(database_path(config_))),
      hub_(config_.ws_max_queued_messages), context_{config_, router_, *db_, hub_},
      sign_in_throttle_({config_.sign_in_failures_per_name, config_.sign_in_failures_per_address, config_.sign_in_window}),
      ios_(make_contexts(config_.threads)), io_(*ios_.front()) {
    // Without a guard, run() on a context returns as soon as it has no work, and the extra threads
    // would end before their first connection.
    for (auto& io : ios_) keep_running_.push_back(asio::make_work_guard(*io));
    {
        auto connection = db_->lease();
        if (config_.seed_demo) {
            for (const auto& line : seed_database(*connection, config_)) http::log_line(line);
        } else {
            http::log_line(describe(db::migrate(*connection, db::server_migrations())));
        }
    }
    uploads_ = std::make_unique<uploads::Store>(std::filesystem::path(config_.data_dir) / "uploads");
    accounts_ = std::make_unique<accounts::Accounts>(config_, *db_, *uploads_);
    // The fields are filled by position and refer to objects that must exist by now, so this
    // follows uploads_ and accounts_ and precedes the route registrations.
    services_
        = std::make_unique<Services>(Services{config_, *db_, hub_, *uploads_, *accounts_, accounts_->auth, sign_in_throttle_});
    version::register_routes(router_, *services_);
    register_health(router_);
    accounts::register_routes(router_, *services_);
    uploads::register_routes(router_, *services_);
    realtime::connect_channels(*services_);
    bookings::register_routes(router_, *services_);
    notifications::register_routes(router_, *services_);
    rooms::register_routes(router_, *services_);
    calendar::register_routes(router_, *services_);
    tickets::register_routes(router_, *services_);
}

Server::~Server() {
    // Password checks still running finish first; their answers then wait in
    // the stopped I/O context and are dropped with it.
    if (accounts_) accounts_->hasher.drain();
}

std::uint16_t Server::start() {
    asio::ip::tcp::endpoint endpoint(asio::ip::make_address(config_.address), config_.port);
    std::vector<asio::any_io_executor> workers;
    for (auto& io : ios_) workers.emplace_back(io->get_executor());
    listener_ = std::make_unique<http::Listener>(io_, endpoint, context_, std::move(workers));
    hub_.set_home(io_.get_executor());
    // Read back from the listener because port 0 lets the system choose. base_url() uses it, so it
    // must be set before the public URL is filled in below.
    port_ = listener_->port();
    sweep_sessions();
    if (config_.version.public_url.empty()) config_.version.public_url = base_url();
    // Accepting starts last, when the hub's home and the public URL are already set for the first
    // request.
    listener_->start();
    return port_;
}

std::string Server::base_url() const {
    // An IPv6 address has colons of its own, so brackets keep them apart from the one before the
    // port.
    const bool v6 = config_.address.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + config_.address + "]" : config_.address) + ":" + std::to_string(port_);
}

// Sockets of sessions that ended by time (not by a sign-out, which closes
// them at once) are closed on this beat.
void Server::sweep_sessions() {
    if (!sweep_timer_) sweep_timer_.emplace(io_);
    sweep_timer_->expires_after(session_sweep_interval);
    sweep_timer_->async_wait([this](const boost::system::error_code& ec) {
        // A cancelled wait arrives here with an error and ends the chain, since the timer is not
        // set again.
        if (ec) return;
        // An exception that left this handler would come out of io_.run(), so a failed sweep is
        // only logged and the next one still takes place.
        try {
            if (auto closed = realtime::close_ended_sessions(hub_, accounts_->auth))
                http::log_line("ws: closed " + std::to_string(closed) + " socket(s) whose session ended");
        } catch (const std::exception& e) {
            http::log_line(std::string("ws: session sweep failed: ") + e.what());
        }
        sweep_sessions();
    });
}

void Server::stop_on_signals() {
    signals_.emplace(io_, SIGINT, SIGTERM);
    signals_->async_wait([this](const boost::system::error_code& ec, int) {
        if (!ec) stop();
    });
}

void Server::run() {
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < ios_.size(); ++i) threads.emplace_back([io = ios_[i].get()] { io->run(); });
    io_.run();
    for (auto& thread : threads) thread.join();
}

void Server::stop() {
    if (listener_) listener_->stop();
    // The timer is used on the thread of io_, so the cancel is posted there and not made from the
    // thread that calls stop().
    if (sweep_timer_) asio::post(io_, [this] { sweep_timer_->cancel(); });
    hub_.close_all();
    // Stopping makes each run() return in spite of the work guards, which lets run() join its
    // threads.
    for (auto& io : ios_) io->stop();
}

}  // namespace nimbrel
