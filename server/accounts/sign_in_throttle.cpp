/*
 * Makes repeated password guessing slow by remembering recent failed sign-ins in two tables, one
 * keyed by normalised name and one by client address. A sign-in asks retry_after() first and
 * reports its outcome through failed() or succeeded(); asking counts nothing. One mutex covers
 * both tables, and the private helpers that take a table rely on their caller holding it. Each
 * table stays bounded because record() prunes before it adds a key.
 */
#include "accounts/sign_in_throttle.h"

#include <algorithm>

namespace nimbrel::accounts {

namespace {

// Longer names than any account has are cut, so that a key stays small.
constexpr std::size_t max_key_length = 256;
constexpr std::size_t first_prune = 1024;

}  // namespace

// Limits of 0 are raised to 1: wait_of() and record() use the first element once the size reaches
// the limit, and with 0 that could be an empty vector. The tables read max_entries_, so it must
// stay declared before them.
SignInThrottle::SignInThrottle(ThrottleSettings settings, std::size_t max_entries)
    : window_(settings.window),
      max_entries_(std::max<std::size_t>(1, max_entries)), names_{std::max(1u, settings.failures_per_name),
                                                                  {},
                                                                  std::min(first_prune, max_entries_)},
      addresses_{std::max(1u, settings.failures_per_address), {}, std::min(first_prune, max_entries_)} { }

std::string SignInThrottle::name_key(std::string_view name) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const auto first = name.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    name = name.substr(first, name.find_last_not_of(blanks) - first + 1);
    std::string key(name.substr(0, max_key_length));
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

SignInThrottle::Clock::duration SignInThrottle::wait_of(const Table& table, const std::string& key, Clock::time_point now) const {
    auto it = table.failures.find(key);
    if (it == table.failures.end() || it->second.size() < table.limit) return Clock::duration::zero();
    // Kept are the newest `limit` failures: sign-in waits until the oldest of them leaves the window.
    const auto until = it->second.front() + window_;
    // With a limit of 5, failures at minutes 0 to 4 and a 15-minute window, `until` is minute 15;
    // asked at minute 10, the wait is 5 minutes.
    return until > now ? until - now : Clock::duration::zero();
}

std::chrono::seconds SignInThrottle::retry_after(std::string_view name, std::string_view address, Clock::time_point now) {
    const std::string key = name_key(name);
    std::lock_guard lock(mutex_);
    auto wait = wait_of(names_, key, now);
    if (!address.empty()) wait = std::max(wait, wait_of(addresses_, std::string(address), now));
    if (wait <= Clock::duration::zero()) return std::chrono::seconds::zero();
    // Rounds up, so that a remaining 200 ms becomes 1 second and not 0, which would mean "go
    // ahead".
    return std::chrono::ceil<std::chrono::seconds>(wait);
}

void SignInThrottle::record(Table& table, std::string key, Clock::time_point now) {
    auto it = table.failures.find(key);
    if (it == table.failures.end()) {
        // Pruning must come before the insert: prune() reads back() of each vector, and that of a
        // new key is still empty.
        if (table.failures.size() >= table.prune_at) prune(table, now);
        it = table.failures.emplace(std::move(key), Failures{}).first;
    }
    Failures& failures = it->second;
    const auto oldest_kept = now - window_;
    failures.erase(failures.begin(), std::find_if(failures.begin(), failures.end(), [&](auto t) { return t > oldest_kept; }));
    if (failures.size() >= table.limit) failures.erase(failures.begin());
    failures.push_back(now);
}

// Drops the keys whose failures have all left the window; when that is not
// enough, the keys whose newest failure is the oldest.
void SignInThrottle::prune(Table& table, Clock::time_point now) {
    const auto oldest_kept = now - window_;
    std::erase_if(table.failures, [&](const auto& item) { return item.second.back() <= oldest_kept; });
    while (table.failures.size() >= max_entries_) {
        auto stalest = std::min_element(table.failures.begin(), table.failures.end(),
                                        [](const auto& a, const auto& b) { return a.second.back() < b.second.back(); });
        table.failures.erase(stalest);
    }
    // Doubling spaces out the full scans: 600 keys left put the next one at 1,200, and 100 left
    // put it at 1,024. The cap keeps the table within max_entries_.
    table.prune_at = std::min(max_entries_, std::max(first_prune, table.failures.size() * 2));
}

void SignInThrottle::failed(std::string_view name, std::string_view address, Clock::time_point now) {
    std::string key = name_key(name);
    std::lock_guard lock(mutex_);
    record(names_, std::move(key), now);
    if (!address.empty()) record(addresses_, std::string(address), now);
}

void SignInThrottle::succeeded(std::string_view name) {
    const std::string key = name_key(name);
    std::lock_guard lock(mutex_);
    names_.failures.erase(key);
}

std::size_t SignInThrottle::entries() const {
    std::lock_guard lock(mutex_);
    return names_.failures.size() + addresses_.failures.size();
}

}  // namespace nimbrel::accounts
