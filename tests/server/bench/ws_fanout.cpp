// Time from an approve request to its "booking_approved" event at every
// connected booking-channel socket, for 1, 100 and 1,000 sockets. Starts its
// own nimbrel-server with the demo data; the sockets take turns among three
// sessions (the owner and a MANAGER get the whole booking, another USER the
// redacted one). Prints figures; asserts nothing.
//
//   nimbrel-ws-fanout-bench [--rounds 15] [--sockets 1,100,1000]
#include "support/api.h"
#include "support/bookings.h"
#include "support/server_process.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace json = boost::json;
using Clock = std::chrono::steady_clock;
using namespace nimbrel::test;

namespace {

// Measures how long one approval takes to reach many WebSocket clients. For each size, main opens
// the sockets as coroutines on one client thread, then repeats rounds: create a booking, wait for
// its events to settle, approve it and wait for the arrivals. The two threads meet only in Shared,
// where sockets record events and main waits on the condition variable. Main must set the awaited
// booking id before it sends the approval, or early events would be dropped.
constexpr auto token = asio::as_tuple(asio::use_awaitable);

// One per size, guarded by mutex. The client thread fills it and signals changed; main resets it
// between steps.
struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    // Empty means no approval is awaited, and approval frames are then ignored.
    std::string booking_id;  // the booking whose approval is awaited
    std::vector<Clock::time_point> arrivals;
    int created = 0;  // booking_created frames since the last reset
    int notifications = 0;  // notification frames since the last reset
    int connected = 0;
    int failed = 0;
};

// Called once per socket, when its connection is settled, so connected plus failed reaches the
// number of sockets.
void count(Shared& shared, bool ok) {
    std::lock_guard lock(shared.mutex);
    (ok ? shared.connected : shared.failed) += 1;
    shared.changed.notify_all();
}

asio::awaitable<void> run_socket(std::uint16_t port, std::string target, Shared& shared) {
    auto executor = co_await asio::this_coro::executor;
    websocket::stream<beast::tcp_stream> ws(executor);
    auto connect
        = beast::get_lowest_layer(ws).async_connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), token);
    auto [connect_error] = co_await std::move(connect);
    if (connect_error) {
        count(shared, false);
        co_return;
    }
    // Sockets may sit idle between rounds, so the TCP stream's own timeout is switched off.
    beast::get_lowest_layer(ws).expires_never();
    auto handshake = ws.async_handshake("127.0.0.1:" + std::to_string(port), target, token);
    auto [handshake_error] = co_await std::move(handshake);
    if (handshake_error) {
        count(shared, false);
        co_return;
    }
    count(shared, true);
    beast::flat_buffer buffer;
    // Frames are told apart by their opening text, without parsing, so this depends on the server
    // writing "type" as the first key with no spaces.
    constexpr std::string_view approved = R"({"type":"booking_approved")";
    constexpr std::string_view created = R"({"type":"booking_created")";
    constexpr std::string_view notification = R"({"type":"notification")";
    for (;;) {
        auto read = ws.async_read(buffer, token);
        auto [read_error, n] = co_await std::move(read);
        if (read_error) break;
        std::string_view text(static_cast<const char*>(buffer.data().data()), buffer.size());
        if (text.substr(0, created.size()) == created || text.substr(0, notification.size()) == notification) {
            // The text before the type name is 9 characters long, so text[9] is its first letter:
            // b for booking_created, n for notification.
            std::lock_guard lock(shared.mutex);
            (text[9] == 'b' ? shared.created : shared.notifications) += 1;
            shared.changed.notify_all();
        } else if (text.substr(0, approved.size()) == approved) {
            // Taken before the lock, so waiting for other sockets to release the mutex does not
            // count as delivery time.
            const auto now = Clock::now();
            std::lock_guard lock(shared.mutex);
            // The id check keeps a late frame from an earlier round out of this one.
            if (!shared.booking_id.empty() && text.find(shared.booking_id) != std::string_view::npos) {
                shared.arrivals.push_back(now);
                shared.changed.notify_all();
            }
        }
        // async_read appends to the buffer, so without this the next frame would follow the old
        // text and the prefix tests would fail.
        buffer.consume(buffer.size());
    }
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Works on a copy, so the caller's order is kept. The index is rounded to the nearest: 100 values
// at 0.95 give 94.55, so index 94, while 0 gives the smallest and 1 the largest.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

void raise_file_limit(std::size_t wanted) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t before = limit.rlim_cur;
    if (limit.rlim_cur < wanted) {
        // Only the soft limit is raised, and not beyond the hard limit, so the result may be less
        // than wanted.
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, wanted);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    // Read again so that the line printed shows the limit really in force.
    getrlimit(RLIMIT_NOFILE, &limit);
    std::printf("open files: soft limit %llu (was %llu), hard limit %llu\n", static_cast<unsigned long long>(limit.rlim_cur),
                static_cast<unsigned long long>(before), static_cast<unsigned long long>(limit.rlim_max));
}

std::vector<int> parse_list(const std::string& text) {
    std::vector<int> out;
    std::size_t at = 0;
    while (at < text.size()) {
        auto comma = text.find(',', at);
        // After the last comma find returns npos, and the huge length makes substr stop at the end
        // of the text. For "1,100" the pieces start at 0 and 2.
        out.push_back(std::stoi(text.substr(at, comma - at)));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 15;
    std::vector<int> sizes{1, 100, 1000};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--rounds") rounds = std::stoi(argv[i + 1]);
        if (flag == "--sockets") sizes = parse_list(argv[i + 1]);
    }
    const int largest = *std::max_element(sizes.begin(), sizes.end());
    // Each socket is one descriptor here and one in the server, which inherits the limit.
    raise_file_limit(static_cast<std::size_t>(largest) * 2 + 256);

    // Started after the limit is raised, because a child process takes its limits when it is
    // created.
    ServerProcess server({"--seed-demo"});
    const auto accounts = read_demo_accounts(server.data_dir());
    Api api(server.port());
    const std::string owner = api.login("user", demo_account(accounts, "user").password);
    const std::string manager = api.login("manager", demo_account(accounts, "manager").password);
    const std::string admin = api.login("admin", demo_account(accounts, "admin").password);
    const auto viewer = api.create_user(admin, unique_nickname("viewer"));
    const std::string other = api.login(std::string(viewer.at("email").as_string()), initial_password);
    // The manager must stay first: sockets take sessions by i % 3, and the count of manager
    // sockets below relies on numbers 0, 3, 6 and so on being the manager's.
    const std::string sessions[] = {manager, owner, other};

    std::printf("nimbrel-server on port %u; %d rounds per size\n", server.port(), rounds);
    std::printf("%8s %10s %10s %10s %10s %10s %10s\n", "sockets", "http ms", "first ms", "median ms", "p95 ms", "last ms",
                "lost");
    for (int size : sizes) {
        Shared shared;
        // Declared after shared, so it is destroyed first, along with the suspended coroutines
        // that refer to shared.
        asio::io_context io;
        for (int i = 0; i < size; ++i) {
            auto socket = run_socket(server.port(), "/ws?sessionId=" + sessions[i % 3], shared);
            asio::co_spawn(io, std::move(socket), asio::detached);
        }
        // The coroutines are queued before the thread starts, so run() has work and does not
        // return at once.
        std::thread client([&io] { io.run(); });
        {
            std::unique_lock lock(shared.mutex);
            shared.changed.wait_for(lock, std::chrono::seconds(60), [&] { return shared.connected + shared.failed == size; });
        }
        if (shared.failed > 0) std::printf("  %d of %d sockets could not connect\n", shared.failed, size);
        // The number of events expected in each round; sockets that failed to connect are not
        // waited for.
        const int open = shared.connected;

        std::vector<double> http_ms, first_ms, median_ms, p95_ms, last_ms;
        int lost = 0;
        // Every third socket is the manager's, which also gets the "New booking request".
        const int manager_sockets = (open + 2) / 3;
        for (int round = 0; round < rounds; ++round) {
            {
                std::lock_guard lock(shared.mutex);
                // Reset before the booking is created, since its events can arrive before the HTTP
                // answer does.
                shared.created = shared.notifications = 0;
            }
            const std::string id(
                create_booking(api, owner, booking_body("Fan-out " + std::to_string(round))).at("id").as_string());
            {
                // The creation's own fan-out is over before the clock starts.
                std::unique_lock lock(shared.mutex);
                // With 100 open sockets this waits for 100 created frames and 34 notifications.
                // After 30 seconds the round goes on regardless.
                shared.changed.wait_for(lock, std::chrono::seconds(30),
                                        [&] { return shared.created >= open && shared.notifications >= manager_sockets; });
                shared.booking_id = id;
                shared.arrivals.clear();
            }
            const auto start = Clock::now();
            Reply reply = api.call_json(boost::beast::http::verb::post, "/api/bookings/" + id + "/approve", "{}", manager);
            const auto answered = Clock::now();
            // A refused approval adds nothing to any column or to the lost count.
            if (reply.result_int() != 200) {
                std::printf("  approve answered %u: %s\n", reply.result_int(), reply.body().c_str());
                continue;
            }
            std::vector<double> times;
            {
                std::unique_lock lock(shared.mutex);
                // Events can come in before the HTTP answer, so some or all may already be here.
                // Those still missing after 30 seconds are counted as lost.
                shared.changed.wait_for(lock, std::chrono::seconds(30),
                                        [&] { return static_cast<int>(shared.arrivals.size()) >= open; });
                for (auto when : shared.arrivals) times.push_back(ms(when - start));
                lost += open - static_cast<int>(shared.arrivals.size());
                shared.booking_id.clear();
            }
            http_ms.push_back(ms(answered - start));
            // Percentile 0 is the earliest arrival and 1, below, the latest.
            first_ms.push_back(percentile(times, 0));
            median_ms.push_back(percentile(times, 0.5));
            p95_ms.push_back(percentile(times, 0.95));
            last_ms.push_back(percentile(times, 1));
        }
        // Each column: the median over the rounds.
        std::printf("%8d %10.2f %10.2f %10.2f %10.2f %10.2f %10d\n", open, percentile(http_ms, 0.5), percentile(first_ms, 0.5),
                    percentile(median_ms, 0.5), percentile(p95_ms, 0.5), percentile(last_ms, 0.5), lost);
        // Shows each finished row at once, even when the output goes to a file or pipe.
        std::fflush(stdout);
        // The sockets are still waiting in their reads, so run() would not return by itself and
        // the join would hang.
        io.stop();
        client.join();
    }
    std::printf("columns: medians over the rounds of the approve request's answer time and of the arrival times\n"
                "(from sending the request) at the first socket, the median socket, the 95th percentile and the last.\n");
    server.stop();
    return 0;
}
