#pragma once

#include "support/server_process.h"

#include <gtest/gtest.h>

namespace nimbrel::test {

// One nimbrel-server program for every case of a test suite; it must end
// with exit code 0 when the suite is done.
template <typename Base = testing::Test> class WithSharedServer : public Base {
protected:
    static void SetUpTestSuite() { server_ = new ServerProcess(); }
    static void TearDownTestSuite() {
        EXPECT_EQ(server_->stop(), 0);
        delete server_;
        server_ = nullptr;
    }
    static inline ServerProcess* server_ = nullptr;
};

}  // namespace nimbrel::test
