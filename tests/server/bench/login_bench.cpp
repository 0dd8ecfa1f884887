// Sign-in figures of a running nimbrel-server: the cost of one Argon2id check
// in this process, then logins per second and their latency from several
// client threads for a few seconds. Prints figures; asserts nothing.
//
//   nimbrel-server-login-bench PORT EMAIL PASSWORD [--clients 8] [--seconds 5]
#include "accounts/password.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using Clock = std::chrono::steady_clock;

namespace {

// Times password hashing and verification locally first, then loads the login endpoint from
// several threads, each with its own blocking connection. The threads share a stop flag, two
// counters and the request body, and keep latencies to themselves until they finish. Main sleeps
// for the chosen time, sets the flag and joins the threads before it reads the merged results.
double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Median of `rounds` runs of `work`, in milliseconds.
template <typename Work> double median_ms(int rounds, Work work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        work();
        times.push_back(ms_since(start));
    }
    std::sort(times.begin(), times.end());
    // With 9 rounds this is index 4, the fifth smallest. rounds must be at least 1, or there is no
    // element to return.
    return times[times.size() / 2];
}

double percentile(std::vector<double>& values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // The index is p times the count, rounded down: 10 values give index 5 for 0.50 and 9 for
    // 0.95. The min keeps p = 1 from pointing past the end.
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PORT EMAIL PASSWORD [--clients N] [--seconds S]\n", argv[0]);
        return 2;
    }
    const auto port = static_cast<unsigned short>(std::stoi(argv[1]));
    // Built once, outside the timed part; the threads only read it.
    const std::string body = boost::json::serialize(boost::json::value{{"email", argv[2]}, {"password", argv[3]}});
    int clients = 8;
    int seconds = 5;
    for (int i = 4; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--clients")
            clients = std::stoi(argv[i + 1]);
        else if (flag == "--seconds")
            seconds = std::stoi(argv[i + 1]);
    }

    // Made before the timing so that the verify figure holds no hashing of a new password.
    const std::string hash = nimbrel::accounts::hash_password(argv[3]);
    const double hash_ms = median_ms(9, [&] { nimbrel::accounts::hash_password(argv[3]); });
    const double verify_ms = median_ms(9, [&] { nimbrel::accounts::verify_password(hash, argv[3]); });
    std::printf("argon2id (2 passes, 19 MiB), one thread of this process: hash %.1f ms, verify %.1f ms (median of 9)\n", hash_ms,
                verify_ms);

    std::atomic<bool> stop{false};
    std::atomic<long> ok{0};
    std::atomic<long> failed{0};
    std::mutex latency_mutex;
    std::vector<double> latencies;
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int c = 0; c < clients; ++c) {
        // The lambda captures main's locals by reference, which holds only because every thread is
        // joined before main returns.
        threads.emplace_back([&] {
            // Only blocking calls are used on the socket, so this context is never run.
            asio::io_context io;
            asio::ip::tcp::socket socket(io);
            socket.connect({asio::ip::make_address("127.0.0.1"), port});
            boost::beast::flat_buffer buffer;
            std::vector<double> mine;
            // The flag is seen between requests, so a login already sent is still waited for and
            // counted.
            while (!stop) {
                bhttp::request<bhttp::string_body> request{bhttp::verb::post, "/api/auth/login", 11};
                request.set(bhttp::field::host, "127.0.0.1");
                request.set(bhttp::field::content_type, "application/json");
                request.body() = body;
                // Sets the content length from the body, so it must follow the assignment above.
                request.prepare_payload();
                const auto sent = Clock::now();
                bhttp::write(socket, request);
                bhttp::response<bhttp::string_body> reply;
                bhttp::read(socket, buffer, reply);
                // Refused logins are timed too, so the percentiles cover both outcomes while the
                // rate counts only successful ones.
                mine.push_back(ms_since(sent));
                (reply.result_int() == 200 ? ok : failed)++;
            }
            // Merging once per thread keeps the lock out of the measured loop.
            std::lock_guard lock(latency_mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (auto& t : threads) t.join();
    // Includes connecting and the last replies after stop, so it can exceed the requested seconds.
    const double elapsed_s = ms_since(start) / 1000.0;
    std::printf("logins: %d clients for %.1f s: %ld ok, %ld refused, %.1f logins/s; latency p50 %.1f ms, p95 %.1f ms\n", clients,
                elapsed_s, ok.load(), failed.load(), static_cast<double>(ok.load()) / elapsed_s, percentile(latencies, 0.50),
                percentile(latencies, 0.95));
    return 0;
}
