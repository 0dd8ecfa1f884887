#include "http/request_log.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include <unistd.h>

namespace nimbrel::http {

namespace {

constexpr std::size_t max_logged_length = 512;

void append_escaped(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        } else {
            out += c;
        }
    }
}

}  // namespace

std::string printable(std::string_view text, std::size_t max) {
    std::string out;
    append_escaped(out, text.substr(0, max));
    if (text.size() > max) out += "\xE2\x80\xA6";
    return out;
}

std::string redact_target(std::string_view target) {
    target = target.substr(0, target.find('#'));
    const auto question = target.find('?');
    std::string out;
    append_escaped(out, target.substr(0, question));
    if (question != std::string_view::npos) {
        std::string_view query = target.substr(question + 1);
        char separator = '?';
        while (!query.empty()) {
            const auto amp = query.find('&');
            std::string_view pair = query.substr(0, amp);
            query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
            if (pair.empty()) continue;
            const auto eq = pair.find('=');
            out += separator;
            separator = '&';
            append_escaped(out, pair.substr(0, eq));
            if (eq != std::string_view::npos) out += "=\xE2\x80\xA6";  // "…"
        }
    }
    if (out.size() > max_logged_length) {
        out.resize(max_logged_length);
        out += "\xE2\x80\xA6";
    }
    return out;
}

std::string format_request_line(std::string_view method, std::string_view target, unsigned status,
                                std::chrono::microseconds duration) {
    char timing[32];
    std::snprintf(timing, sizeof timing, " %u %.2f ms", status, static_cast<double>(duration.count()) / 1000.0);
    std::string line;
    append_escaped(line, method);
    line += ' ';
    line += redact_target(target);
    line += timing;
    return line;
}

namespace {

// Writes all of `text` to stderr (fd 2), past interruptions and short writes.
void write_stderr(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere to write to; the lines are lost
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Lines wait in one buffer and a thread of their own writes them in batches:
// a busy server then makes one write call for hundreds of requests instead of
// one per request, and no I/O thread ever waits for a slow stderr. A line is
// written at most `batch_delay` after it was logged, sooner when the buffer
// fills, and before the process exits (std::atexit). Past `max_pending`
// unwritten bytes (a stderr nobody reads) lines are counted and dropped.
class LogWriter {
public:
    static LogWriter& instance() {
        // Never destroyed: lines logged while other objects are destroyed at
        // exit still find it (written at once, the thread having ended).
        static LogWriter* const writer = [] {
            auto* w = new LogWriter;
            std::atexit([] { instance().stop(); });
            return w;
        }();
        return *writer;
    }

    void add(std::string_view line) {
        std::unique_lock lock(mutex_);
        if (stopped_) {
            std::string text;
            text.reserve(line.size() + 1);
            text.append(line).push_back('\n');
            write_stderr(text);
            return;
        }
        if (pending_.size() + line.size() >= max_pending) {
            ++dropped_;
            return;
        }
        pending_.append(line).push_back('\n');
        const bool wake = (idle_ && pending_.size() == line.size() + 1) || pending_.size() >= flush_bytes;
        lock.unlock();
        if (wake) wake_.notify_one();
    }

    void flush() {
        std::unique_lock lock(mutex_);
        if (stopped_) return;
        const auto target = ++flush_requests_;
        wake_.notify_one();
        flushed_.wait(lock, [&] { return flushes_done_ >= target || stopped_; });
    }

private:
    static constexpr auto batch_delay = std::chrono::milliseconds(5);
    static constexpr std::size_t flush_bytes = 64 * 1024;
    static constexpr std::size_t max_pending = 8 * 1024 * 1024;

    LogWriter() : thread_([this] { run(); }) { }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    bool must_write_now() const { return stopping_ || flush_requests_ > flushes_done_ || pending_.size() >= flush_bytes; }

    void run() {
        std::string out;
        std::unique_lock lock(mutex_);
        for (;;) {
            idle_ = true;
            wake_.wait(lock, [&] { return !pending_.empty() || must_write_now(); });
            idle_ = false;
            // Let a batch gather.
            wake_.wait_for(lock, batch_delay, [&] { return must_write_now(); });
            out.swap(pending_);
            const auto requests = flush_requests_;
            const auto dropped = std::exchange(dropped_, 0);
            const bool last = stopping_;
            lock.unlock();
            if (dropped > 0) out += std::to_string(dropped) + " log line(s) dropped: stderr is not keeping up\n";
            write_stderr(out);
            out.clear();
            if (out.capacity() > flush_bytes * 4) out.shrink_to_fit();
            lock.lock();
            flushes_done_ = requests;
            flushed_.notify_all();
            if (last && pending_.empty()) break;
        }
        stopped_ = true;
        flushed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable flushed_;
    std::string pending_;
    std::uint64_t dropped_ = 0;
    std::uint64_t flush_requests_ = 0;
    std::uint64_t flushes_done_ = 0;
    bool idle_ = false;
    bool stopping_ = false;
    bool stopped_ = false;
    std::thread thread_;
};

}  // namespace

void log_line(std::string_view line) { LogWriter::instance().add(line); }

void flush_log() { LogWriter::instance().flush(); }

void log_request(std::string_view method, std::string_view target, unsigned status, std::chrono::microseconds duration) {
    log_line(format_request_line(method, target, status, duration));
}

}  // namespace nimbrel::http
