#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace nimbrel::accounts {

// Makes libsodium ready; safe to call from any thread, any number of times.
void ensure_sodium();

// What the new password lacks, as one sentence for people; empty when it
// meets every rule: 8 to 128 characters with an upper-case letter A-Z, a
// lower-case letter a-z, a digit and one of !@#$%^&*(),.?":{}|<>.
std::string password_problem(std::string_view password);

// A random password that meets the rules (for demo accounts).
std::string random_password(std::size_t length = 16);

// Argon2id hashes in libsodium's self-describing text form.
std::string hash_password(std::string_view password);
bool verify_password(const std::string& hash, std::string_view password);
// True when the hash was made with other costs than today's.
bool needs_rehash(const std::string& hash);

// The pool the Argon2 work runs on, so I/O threads never wait for it.
class PasswordHasher {
public:
    explicit PasswordHasher(unsigned threads, std::size_t max_waiting = 256);
    ~PasswordHasher();
    PasswordHasher(const PasswordHasher&) = delete;
    PasswordHasher& operator=(const PasswordHasher&) = delete;

    // Both resume on the caller's executor. They throw http::HttpError 503
    // when more than max_waiting jobs are already waiting.
    boost::asio::awaitable<std::string> hash(std::string password);
    // An empty hash stands for "no such account": the password is checked
    // against a dummy hash instead, so the answer takes as long as for a
    // real account, and is false.
    boost::asio::awaitable<bool> verify(std::string hash, std::string password);

    // Waits until every queued job has run; no new jobs afterwards.
    void drain();

private:
    void admit();

    boost::asio::thread_pool pool_;
    const std::size_t max_waiting_;
    std::atomic<std::size_t> waiting_{0};
    std::string dummy_hash_;
};

}  // namespace nimbrel::accounts
