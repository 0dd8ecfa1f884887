// A small HTTP load generator for the benchmark scripts: N keep-alive
// connections each send GET requests one after the other for a while; prints
// requests per second and latency percentiles. It prints figures only.
//
//   nimbrel-server-load PORT [--connections 32] [--seconds 5] [--target /version]
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using Clock = std::chrono::steady_clock;

namespace {

struct Tally {
    std::vector<double> latencies_ms;
    // At most one per connection, since a worker ends at its first error.
    std::size_t errors = 0;
};

// The endpoint and target are copied into the coroutine, but tally is a reference and must outlive
// the run.
asio::awaitable<void> worker(asio::ip::tcp::endpoint endpoint, std::string target, Clock::time_point end, Tally& tally) {
    // Errors come back as values in a tuple instead of being thrown, so each step can count them.
    constexpr auto token = asio::as_tuple(asio::use_awaitable);
    auto executor = co_await asio::this_coro::executor;
    beast::tcp_stream stream(executor);
    auto connect = stream.async_connect(endpoint, token);
    auto [connect_error] = co_await std::move(connect);
    if (connect_error) {
        ++tally.errors;
        co_return;
    }
    bhttp::request<bhttp::empty_body> request{bhttp::verb::get, target, 11};
    request.set(bhttp::field::host, "127.0.0.1");
    // Kept across requests because a read may take in bytes beyond the current response.
    beast::flat_buffer buffer;
    // The deadline is checked only between requests, so one already under way finishes and is
    // counted.
    while (Clock::now() < end) {
        const auto start = Clock::now();
        auto write = bhttp::async_write(stream, request, token);
        auto [write_error, written] = co_await std::move(write);
        bhttp::response<bhttp::string_body> response;
        auto read = bhttp::async_read(stream, buffer, response, token);
        auto [read_error, got] = co_await std::move(read);
        if (write_error || read_error || response.result_int() != 200) {
            ++tally.errors;
            co_return;
        }
        tally.latencies_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
}

double percentile(std::vector<double>& values, double p) {
    if (values.empty()) return 0;
    // p runs from 0 to 1 and the index is rounded down: 200 values at 0.99 give 197.01, so index
    // 197. nth_element then puts just that value in its sorted place and reorders the rest.
    auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
    return values[index];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PORT [--connections N] [--seconds S] [--target PATH]\n", argv[0]);
        return 2;
    }
    auto port = static_cast<unsigned short>(std::stoi(argv[1]));
    int connections = 32;
    int seconds = 5;
    std::string target = "/version";
    // Options are read as pairs; a last flag without a value is ignored.
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--connections")
            connections = std::stoi(argv[i + 1]);
        else if (flag == "--seconds")
            seconds = std::stoi(argv[i + 1]);
        else if (flag == "--target")
            target = argv[i + 1];
    }

    asio::io_context io;
    Tally tally;
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    const auto begin = Clock::now();
    const auto end = begin + std::chrono::seconds(seconds);
    for (int i = 0; i < connections; ++i) {
        auto work = worker(endpoint, target, end, tally);
        asio::co_spawn(io, std::move(work), asio::detached);
    }
    io.run();
    // Uses the real time taken, which can run past the requested seconds while last requests
    // finish.
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    const auto done = tally.latencies_ms.size();
    std::printf("%zu requests in %.2f s over %d connections: %.0f req/s, latency p50 %.2f ms, p99 %.2f ms, %zu errors\n", done,
                elapsed, connections, static_cast<double>(done) / elapsed, percentile(tally.latencies_ms, 0.5),
                percentile(tally.latencies_ms, 0.99), tally.errors);
    return 0;
}
