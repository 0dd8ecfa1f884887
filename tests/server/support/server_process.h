#pragma once

#include "support/temp_dir.h"

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nimbrel::test {

using Env = std::vector<std::pair<std::string, std::string>>;

// The nimbrel-server program running in a child process on a free port of
// 127.0.0.1 with a data folder of its own (unless the arguments name one).
// Its stdout is read up to the "listening on" line; stderr goes to a file.
class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> args = {}, Env env = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    std::uint16_t port() const { return port_; }
    const std::string& ready_line() const { return ready_line_; }
    // What the program printed on stdout before the ready line.
    const std::string& startup_output() const { return startup_output_; }
    std::string data_dir() const { return data_dir_; }
    // Everything the program wrote to stderr so far.
    std::string stderr_text() const;
    // Waits until stderr contains the text; false when it does not appear
    // within the limit (a guard against hanging, not a measurement).
    bool wait_for_stderr(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(15)) const;
    bool running() const { return pid_ > 0; }
    // The program's process id (for reading its /proc figures).
    pid_t pid() const { return pid_; }

    // Sends the signal and waits for the program to end; returns its exit code
    // (128 + signal number when a signal ended it).
    int stop(int signal = SIGTERM);

private:
    std::unique_ptr<TempDir> own_dir_;
    TempDir logs_;
    std::string data_dir_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::string ready_line_;
    std::string startup_output_;
};

struct RunResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs nimbrel-server to its end (for "seed", "--help" and refusals).
RunResult run_server_program(const std::vector<std::string>& args, const Env& env = {});

}  // namespace nimbrel::test
