#pragma once

// A server running inside the test process, on a free loopback port and a
// thread of its own, over a temporary data folder. Fixtures that need to
// change the settings or add routes before it starts override `adjust` and
// `prepare`.
#include "config/config.h"
#include "server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace nimbrel::test {

class InProcessServer : public testing::Test {
protected:
    void SetUp() override {
        config::Config config = config::parse({}, [](const std::string&) { return std::nullopt; }).config;
        config.port = 0;
        config.data_dir = dir_.str();
        adjust(config);
        server_ = std::make_unique<Server>(config);
        prepare(*server_);
        port_ = server_->start();
        runner_ = std::thread([this] { server_->run(); });
    }

    void TearDown() override {
        server_->stop();
        runner_.join();
        server_.reset();
    }

    virtual void adjust(config::Config&) { }
    virtual void prepare(Server&) { }

    // Waits until the hub holds this many connections (they register right
    // after the handshake, on the server's threads).
    void wait_for_connections(std::size_t count) {
        for (int i = 0; i < 1500 && server_->hub().connection_count() != count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(server_->hub().connection_count(), count);
    }

    TempDir dir_;
    std::unique_ptr<Server> server_;
    std::uint16_t port_ = 0;
    std::thread runner_;
};

}  // namespace nimbrel::test
