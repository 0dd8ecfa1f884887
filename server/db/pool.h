#pragma once

#include "db/connection.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nimbrel::db {

// Hands each caller a connection of its own, so no SQLite connection is ever
// used by two threads at once. Connections are opened on demand and kept for
// reuse; with synchronous handlers there are at most as many as I/O threads.
class Pool {
public:
    explicit Pool(std::string path);

    class Lease {
    public:
        Lease(Pool& pool, std::unique_ptr<Connection> connection);
        ~Lease();
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&&) = delete;
        Connection& operator*() const { return *connection_; }
        Connection* operator->() const { return connection_.get(); }

    private:
        Pool* pool_;
        std::unique_ptr<Connection> connection_;
    };

    Lease lease();
    const std::string& path() const { return path_; }

private:
    void give_back(std::unique_ptr<Connection> connection);

    std::string path_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace nimbrel::db
