/*
 * Lends out database connections, taking an idle one first and opening another when none is left;
 * a Lease gives its connection back when destroyed, so the Pool must outlive its leases.
 */
#include "db/pool.h"

namespace nimbrel::db {

namespace {
constexpr std::size_t max_idle_connections = 16;
}

Pool::Pool(std::string path) : path_(std::move(path)) { }

Pool::Lease::Lease(Pool& pool, std::unique_ptr<Connection> connection) : pool_(&pool), connection_(std::move(connection)) { }

Pool::Lease::Lease(Lease&& other) noexcept : pool_(other.pool_), connection_(std::move(other.connection_)) { }

Pool::Lease::~Lease() {
    // A moved-from lease holds null and returns nothing.
    if (connection_) pool_->give_back(std::move(connection_));
}

Pool::Lease Pool::lease() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(connection));
        }
    }
    // Opened outside the lock, so that a slow opening does not hold up other callers.
    return Lease(*this, std::make_unique<Connection>(path_));
}

void Pool::give_back(std::unique_ptr<Connection> connection) {
    std::lock_guard lock(mutex_);
    // With 16 already idle, the connection is closed as the pointer is destroyed.
    if (idle_.size() < max_idle_connections) idle_.push_back(std::move(connection));
}

}  // namespace nimbrel::db
