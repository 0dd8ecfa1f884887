/*
 * Checks, generates and hashes passwords with libsodium's Argon2id, and runs the slow hashing on a
 * thread pool of its own. The plain functions block the calling thread; PasswordHasher wraps
 * hashing and checking in coroutines, spawns them on its pool and resumes the caller when they
 * end. One atomic counter limits the jobs let in: admit() raises it and an Admission lowers it
 * again, so the two must stay paired.
 */
#include "accounts/password.h"

#include "http/types.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <sodium.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace nimbrel::accounts {

namespace asio = boost::asio;

namespace {

// Argon2id at 2 passes over 19 MiB: about 16 ms per check on this kind of
// machine, the figure common guidance gives for interactive sign-in.
constexpr unsigned long long ops_limit = 2;
// Both limits are written into the hash text, so changing either makes needs_rehash() true for
// older hashes, while verify_password() still checks them at their own costs.
constexpr std::size_t mem_limit = 19u * 1024u * 1024u;
constexpr std::size_t max_password_length = 128;
constexpr std::string_view special_characters = "!@#$%^&*(),.?\":{}|<>";

asio::awaitable<std::string> hash_job(std::string password) { co_return hash_password(password); }

asio::awaitable<bool> verify_job(std::string hash, std::string password) { co_return verify_password(hash, password); }

// Counts a job as waiting for as long as it lives.
class Admission {
public:
    // Takes over a count that admit() has already added and adds none itself. The destructor gives
    // it back on return and on exception alike.
    explicit Admission(std::atomic<std::size_t>& waiting) : waiting_(waiting) { }
    ~Admission() { --waiting_; }
    Admission(const Admission&) = delete;
    Admission& operator=(const Admission&) = delete;

private:
    std::atomic<std::size_t>& waiting_;
};

std::string join_items(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

}  // namespace

void ensure_sodium() {
    static std::once_flag once;
    // When the lambda throws, the flag stays unset and the next call tries again. A library that
    // was ready already makes sodium_init() return 1, which is no failure.
    std::call_once(once, [] {
        if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    });
}

std::string password_problem(std::string_view password) {
    if (password.size() < 8) return "The password must be at least 8 characters long.";
    if (password.size() > max_password_length)
        return "The password must be at most " + std::to_string(max_password_length) + " characters long.";
    auto has = [&](auto test) { return std::any_of(password.begin(), password.end(), test); };
    std::vector<std::string> missing;
    if (!has([](char c) { return c >= 'A' && c <= 'Z'; })) missing.emplace_back("one uppercase letter");
    if (!has([](char c) { return c >= 'a' && c <= 'z'; })) missing.emplace_back("one lowercase letter");
    if (!has([](char c) { return c >= '0' && c <= '9'; })) missing.emplace_back("one number");
    if (!has([](char c) { return special_characters.find(c) != std::string_view::npos; }))
        missing.emplace_back("one special character (" + std::string(special_characters) + ")");
    if (missing.empty()) return {};
    return "The password must contain at least " + join_items(missing) + ".";
}

std::string random_password(std::size_t length) {
    ensure_sodium();
    // No look-alike characters (0/O, 1/l/I), and specials that need no quoting
    // in a shell or a URL.
    static constexpr std::string_view upper = "ABCDEFGHJKLMNPQRSTUVWXYZ";
    static constexpr std::string_view lower = "abcdefghijkmnopqrstuvwxyz";
    static constexpr std::string_view digits = "23456789";
    static constexpr std::string_view special = "@#%";
    const std::string_view classes[] = {upper, lower, digits, special};
    auto pick = [](std::string_view from) { return from[randombytes_uniform(static_cast<std::uint32_t>(from.size()))]; };
    length = std::max<std::size_t>(length, 8);
    std::string password;
    // One character from each set comes first, so the rules hold whatever the rest turns out to
    // be; with length 16 the remaining 12 are drawn from letters and digits.
    for (auto set : classes) password += pick(set);
    const std::string all = std::string(upper) + std::string(lower) + std::string(digits);
    while (password.size() < length) password += pick(all);
    // Shuffles from the end (Fisher-Yates); without it the first four characters would stand in
    // the known order upper, lower, digit, special.
    for (std::size_t i = password.size() - 1; i > 0; --i)
        std::swap(password[i], password[randombytes_uniform(static_cast<std::uint32_t>(i + 1))]);
    return password;
}

std::string hash_password(std::string_view password) {
    ensure_sodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), ops_limit, mem_limit) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return out;
}

bool verify_password(const std::string& hash, std::string_view password) {
    ensure_sodium();
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// The result is also nonzero (-1) for text that libsodium cannot read as a hash.
bool needs_rehash(const std::string& hash) { return crypto_pwhash_str_needs_rehash(hash.c_str(), ops_limit, mem_limit) != 0; }

PasswordHasher::PasswordHasher(unsigned threads, std::size_t max_waiting)
    : pool_(std::max(1u, threads)), max_waiting_(max_waiting) {
    ensure_sodium();
    // Made once, with the current limits, so that a check against it costs about what a real one
    // does.
    dummy_hash_ = hash_password(random_password(24));
}

PasswordHasher::~PasswordHasher() {
    // stop() abandons jobs that have not started; call drain() first when they must still finish.
    pool_.stop();
    pool_.join();
}

void PasswordHasher::drain() { pool_.join(); }

void PasswordHasher::admit() {
    // Adding before comparing keeps simultaneous callers from sharing the last place. With a limit
    // of 256, the 257th job raises the count to 257, takes it back and gets the 503.
    if (++waiting_ > max_waiting_) {
        --waiting_;
        throw http::HttpError(http::Status::service_unavailable,
                              "The server is busy checking passwords. Please try again in a moment.");
    }
}

asio::awaitable<std::string> PasswordHasher::hash(std::string password) {
    admit();
    Admission admission(waiting_);
    auto op = asio::co_spawn(pool_, hash_job(std::move(password)), asio::use_awaitable);
    std::string hashed = co_await std::move(op);
    co_return hashed;
}

asio::awaitable<bool> PasswordHasher::verify(std::string hash, std::string password) {
    admit();
    Admission admission(waiting_);
    const bool real = !hash.empty();
    std::string against = real ? std::move(hash) : dummy_hash_;
    auto op = asio::co_spawn(pool_, verify_job(std::move(against), std::move(password)), asio::use_awaitable);
    const bool matches = co_await std::move(op);
    co_return real&& matches;
}

}  // namespace nimbrel::accounts
