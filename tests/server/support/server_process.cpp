/*
 * Starts the server binary as a child process, learns its port from the ready line on stdout and
 * reaps it under a time limit. The ServerProcess constructor and run_server_program both go
 * through spawn and wait_for_exit, but the first reads stdout through a pipe while the child runs,
 * and the second lets it go to a file that is read after the exit. A ServerProcess owns its child
 * through pid_, which goes back to -1 once the child has been waited for, so no later signal can
 * reach a reused process id.
 */
#include "support/server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace nimbrel::test {

namespace {

// Generous limits that only matter when something is broken: a test never
// waits this long when the server works.
constexpr int start_wait_ms = 20000;
constexpr auto stop_wait = std::chrono::seconds(20);

std::vector<std::string> child_environment(const Env& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // The test decides every server setting itself.
        if (std::strncmp(*e, "NIMBREL_SERVER_", 15) != 0) env.emplace_back(*e);
    }
    // Added after the filter, so a test's own entries may carry the prefix that is dropped from
    // the inherited ones.
    for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
    return env;
}

// The pointers lead into the strings' own buffers, so the vector must outlive the list and stay
// unchanged while the list is in use. The closing null marks the end for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (auto& s : strings) list.push_back(s.data());
    list.push_back(nullptr);
    return list;
}

// Starts the program with stdout going to stdout_fd and stderr to stderr_path.
pid_t spawn(std::vector<std::string> args, const Env& env, int stdout_fd, const std::string& stderr_path, int close_fd) {
    args.insert(args.begin(), NIMBREL_SERVER_BINARY);
    auto environment = child_environment(env);
    auto argv = pointers(args);
    auto envp = pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 gives the child a stdout without the close-on-exec flag, so it survives the exec while
    // the original descriptor, opened with O_CLOEXEC, does not.
    posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (close_fd >= 0) posix_spawn_file_actions_addclose(&actions, close_fd);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno, hence strerror(rc).
    if (rc != 0) throw std::runtime_error(std::string("cannot start nimbrel-server: ") + std::strerror(rc));
    return pid;
}

// Polls with WNOHANG because a blocking waitpid could not keep a deadline. Returns -1 when the
// child had to be killed for taking too long.
int wait_for_exit(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + stop_wait;
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be ignored, so this blocking wait ends, and it keeps the child from
            // staying behind as a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // The shell's convention: a child ended by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Finds the data folder the test named, in the arguments first and then in the environment.
// "--data-dir=/tmp/x" gives "/tmp/x", since the prefix is 11 characters long. An empty result
// makes the constructor create a folder of its own.
std::string option_value(const std::vector<std::string>& args, const Env& env) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data-dir" && i + 1 < args.size()) return args[i + 1];
        if (args[i].rfind("--data-dir=", 0) == 0) return args[i].substr(11);
    }
    for (const auto& [name, value] : env)
        if (name == "NIMBREL_SERVER_DATA_DIR") return value;
    return {};
}

}  // namespace

ServerProcess::ServerProcess(std::vector<std::string> args, Env env) {
    data_dir_ = option_value(args, env);
    if (data_dir_.empty()) {
        own_dir_ = std::make_unique<TempDir>();
        data_dir_ = own_dir_->str();
        args.push_back("--data-dir");
        args.push_back(data_dir_);
    }
    // With port 0 the system picks a free port, so servers running side by side do not collide;
    // the number is read from the ready line below.
    args.insert(args.begin(), {"--port", "0"});

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = spawn(args, env, fds[1], (logs_.path() / "stderr.log").string(), fds[0]);
    // While the parent held its copy of the write end, the pipe would never report end of file,
    // and a child that exits early would be noticed only at the deadline.
    close(fds[1]);

    // Lines before the ready line (the demo accounts of --seed-demo) are kept
    // in startup_output.
    std::string line;
    const std::string ready_text = "listening on ";
    // Asks for the line break after the text too: a chunk may end in the middle of the line, and
    // the port would then be cut short.
    auto ready_end = [&] {
        auto at = line.find(ready_text);
        return at == std::string::npos ? std::string::npos : line.find('\n', at);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(start_wait_ms);
    while (ready_end() == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        // The short poll lets the loop look at the deadline again while the child is silent; a
        // bare read would block.
        if (poll(&p, 1, 100) <= 0) continue;
        char chunk[256];
        ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n <= 0) break;
        line.append(chunk, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    auto newline = ready_end();
    if (newline == std::string::npos) {
        // The destructor does not run when the constructor throws, so the child is reaped here. If
        // it has already exited, the signal changes nothing and the wait still gives its own exit
        // code.
        kill(pid_, SIGKILL);
        int code = wait_for_exit(pid_);
        pid_ = -1;
        throw std::runtime_error("nimbrel-server did not start (exit " + std::to_string(code) + "): " + stderr_text());
    }
    const auto line_start = line.rfind('\n', line.find(ready_text));
    const auto ready_start = line_start == std::string::npos ? 0 : line_start + 1;
    startup_output_ = line.substr(0, ready_start);
    ready_line_ = line.substr(ready_start, newline - ready_start);
    port_ = static_cast<std::uint16_t>(std::stoi(ready_line_.substr(ready_line_.rfind(':') + 1)));
}

ServerProcess::~ServerProcess() {
    // Nobody looks at the exit code here, so the child gets no time to shut down. After an earlier
    // stop() pid_ is -1 and nothing is sent.
    if (pid_ > 0) stop(SIGKILL);
}

std::string ServerProcess::stderr_text() const { return read_file(logs_.path() / "stderr.log"); }

bool ServerProcess::wait_for_stderr(const std::string& text, std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Reads the whole file again in each round. The text is looked for before the deadline is
    // checked, so text already there counts even with a limit of zero.
    while (stderr_text().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int ServerProcess::stop(int signal) {
    // A second call sends nothing and returns -1, the same value as for a child that did not end
    // in time.
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int code = wait_for_exit(pid_);
    pid_ = -1;
    return code;
}

RunResult run_server_program(const std::vector<std::string>& args, const Env& env) {
    TempDir logs;
    const auto out_path = (logs.path() / "stdout.log").string();
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) throw std::runtime_error("cannot open " + out_path);
    pid_t pid = spawn(args, env, out, (logs.path() / "stderr.log").string(), -1);
    close(out);
    RunResult result;
    result.exit_code = wait_for_exit(pid);
    // The files are read after the exit, when they are complete, and copied into the result
    // because their folder goes away with logs on return.
    result.out = read_file(out_path);
    result.err = read_file(logs.path() / "stderr.log");
    return result;
}

}  // namespace nimbrel::test
