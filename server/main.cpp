/*
 * Runs the server program from its command line: the arguments and environment are parsed first,
 * and the outcome is help, a one-off seeding of the database, or a running server. Exit code 2
 * means the command line was refused, 1 that an exception ended the work, and 0 a normal end.
 */
#include "accounts/demo.h"
#include "config/config.h"
#include "db/migrations.h"
#include "http/request_log.h"
#include "server.h"

#include <cstdio>
#include <exception>
#include <iostream>

namespace {

int seed(const nimbrel::config::Config& config) {
    nimbrel::db::Connection connection(nimbrel::database_path(config));
    for (const auto& line : nimbrel::seed_database(connection, config)) std::cout << line << '\n';
    std::cout << nimbrel::accounts::demo_accounts_listing(config.data_dir);
    std::cout.flush();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using nimbrel::config::Command;
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = nimbrel::config::parse(args, nimbrel::config::process_environment());
    if (!parsed.error.empty()) {
        std::cerr << "nimbrel-server: " << parsed.error << '\n';
        return 2;
    }
    if (parsed.command == Command::help) {
        std::cout << nimbrel::config::usage();
        return 0;
    }
    try {
        if (parsed.command == Command::seed) return seed(parsed.config);
        // The config is moved into the server, so everything after this line must read it through
        // server.config().
        nimbrel::Server server(std::move(parsed.config));
        // Printed on every start with --seed-demo, so whoever runs the demo
        // sees how to sign in.
        if (server.config().seed_demo) std::cout << nimbrel::accounts::demo_accounts_listing(server.config().data_dir);
        server.start();
        server.stop_on_signals();
        // std::endl flushes, so the address is visible before run() takes over the thread.
        std::cout << "nimbrel-server listening on " << server.base_url() << std::endl;
        server.run();
        return 0;
    } catch (const std::exception& e) {
        nimbrel::http::flush_log();  // what was logged before comes first
        std::cerr << "nimbrel-server: " << e.what() << '\n';
        return 1;
    }
}
