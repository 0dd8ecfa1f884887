// Benchmark (prints figures, asserts nothing): one request round trip through
// ApiService to a local reference server, and a sign-in through AuthProvider.
//   build/bin/nimbrel-api-bench [requests]

#include "await.h"
#include "demo_accounts.h"
#include "providers/auth_provider.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/preference_store.h"
#include "services/token_storage.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>

using namespace nimbrel;

namespace {
// Picks a measured value without interpolating; the index is cut down to a whole number. For 10
// values, p = 0.95 gives 8.55, so index 8, the ninth smallest. The vector is a copy, so sorting
// leaves the caller's order alone.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.at(static_cast<size_t>(p * static_cast<double>(v.size() - 1)));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // atoi() gives 0 for text that is no number, and max() turns that and negative counts into one
    // request.
    const int requests = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;

    test::ServerProcess server;
    if (!server.start({QStringLiteral("--seed-demo")})) {
        std::fprintf(stderr, "server did not start\n");
        return 1;
    }
    const QString password = test::demoPassword(server.dataDir(), QStringLiteral("admin"));

    QTemporaryDir dir;
    PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.ini")));
    TokenStorage tokens(nullptr, &prefs);
    // Declared after the store and the tokens it points to, so it is destroyed before them.
    ApiService api(server.baseUrl().toString(), &tokens);
    AuthProvider auth(&api, &tokens, nullptr);
    // Waits for the provider's own session check, so that its request does not run into the first
    // timing.
    if (!QTest::qWaitFor([&] { return !auth.isLoading(); }, 10000)) {
        std::fprintf(stderr, "the session check did not end\n");
        return 1;
    }

    std::vector<double> logins;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        test::await(auth.login(QStringLiteral("admin"), password));
        // Nanoseconds to milliseconds, keeping the fraction.
        logins.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }

    std::vector<double> trips;
    // Runs after the sign-ins and on the same ApiService, one request at a time, so the figures
    // show latency and not throughput.
    for (int i = 0; i < requests; ++i) {
        QElapsedTimer t;
        t.start();
        test::await(api.get(QStringLiteral("/api/auth/me")));
        trips.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::printf("ApiService GET /api/auth/me round trip: median %.3f ms, p95 %.3f ms (%d requests)\n",
        percentile(trips, 0.5), percentile(trips, 0.95), requests);
    std::printf(
        "AuthProvider.login (Argon2id verify on the server included): median %.1f ms, p95 %.1f ms (10 sign-ins)\n",
        percentile(logins, 0.5), percentile(logins, 0.95));
    // A server that does not end with 0 makes the run fail, though the figures are already
    // printed.
    return server.stop() == 0 ? 0 : 1;
}
