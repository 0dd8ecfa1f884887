#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nimbrel::accounts {

struct ThrottleSettings {
    unsigned failures_per_name = 5;
    unsigned failures_per_address = 20;
    std::chrono::milliseconds window{15ll * 60 * 1000};
};

// Failed sign-ins per account name and per client address over a sliding
// window. Once a name or an address has failed `failures_per_*` times within
// the window, sign-in waits until the oldest of those failures leaves it. A
// successful sign-in clears its name's failures (not its address's).
//
// Names are compared as sign-in reads them (blanks at the ends cut, letters in
// any case). State lives in memory only and is bounded: entries whose window
// has passed are pruned, and at most `max_entries` names and as many
// addresses are kept (the stalest go first). Thread-safe.
class SignInThrottle {
public:
    using Clock = std::chrono::steady_clock;

    explicit SignInThrottle(ThrottleSettings settings, std::size_t max_entries = 50000);

    // How long a sign-in of this name from this address must wait; zero when
    // it may go ahead. An empty address is not counted.
    std::chrono::seconds retry_after(std::string_view name, std::string_view address, Clock::time_point now = Clock::now());
    void failed(std::string_view name, std::string_view address, Clock::time_point now = Clock::now());
    void succeeded(std::string_view name);

    // Names and addresses held (for tests).
    std::size_t entries() const;

private:
    // The newest failures of one key, oldest first, at most `limit` of them.
    using Failures = std::vector<Clock::time_point>;
    struct Table {
        unsigned limit;
        std::unordered_map<std::string, Failures> failures;
        std::size_t prune_at;
    };

    Clock::duration wait_of(const Table& table, const std::string& key, Clock::time_point now) const;
    void record(Table& table, std::string key, Clock::time_point now);
    void prune(Table& table, Clock::time_point now);
    static std::string name_key(std::string_view name);

    const Clock::duration window_;
    const std::size_t max_entries_;
    mutable std::mutex mutex_;
    Table names_;
    Table addresses_;
};

}  // namespace nimbrel::accounts
