#pragma once

#include "support/api.h"
#include "support/server_process.h"

#include <gtest/gtest.h>

#include <map>

namespace nimbrel::test {

// A nimbrel-server of its own with the demo accounts, for cases that need
// other settings than the shared one.
struct DemoProcess {
    explicit DemoProcess(const std::vector<std::string>& args)
        : server(with_seed(args)), accounts(read_demo_accounts(server.data_dir())), api(server.port()) { }

    const DemoAccount& account(const std::string& email) const { return demo_account(accounts, email); }
    std::string login(const std::string& email) const { return api.login(email, account(email).password); }

    ServerProcess server;
    std::vector<DemoAccount> accounts;
    Api api;

private:
    static std::vector<std::string> with_seed(std::vector<std::string> args) {
        args.insert(args.begin(), "--seed-demo");
        return args;
    }
};

// One nimbrel-server with the demo accounts for every case of a suite, and
// sessions of the demo accounts. Cases that change an account
// create one of their own.
template <typename Base = testing::Test> class WithDemoServer : public Base {
protected:
    static void SetUpTestSuite() {
        server_ = new ServerProcess({"--seed-demo"});
        demo_ = new std::vector<DemoAccount>(read_demo_accounts(server_->data_dir()));
        tokens_ = new std::map<std::string, std::string>();
    }
    static void TearDownTestSuite() {
        EXPECT_EQ(server_->stop(), 0);
        delete tokens_;
        delete demo_;
        delete server_;
        server_ = nullptr;
    }

    static Api api() { return Api(server_->port()); }
    // A session of that demo account, signed in on first use.
    static const std::string& token(const std::string& email) {
        auto it = tokens_->find(email);
        if (it == tokens_->end()) it = tokens_->emplace(email, api().login(email, demo(email).password)).first;
        return it->second;
    }
    static const DemoAccount& demo(const std::string& email) { return demo_account(*demo_, email); }

    static inline ServerProcess* server_ = nullptr;
    static inline std::vector<DemoAccount>* demo_ = nullptr;
    static inline std::map<std::string, std::string>* tokens_ = nullptr;
};

}  // namespace nimbrel::test
