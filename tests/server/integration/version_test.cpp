// The two version endpoints of the real program, with their defaults and
// their overrides through flags and the environment.
#include "support/http_client.h"
#include "support/server_process.h"

#include <boost/json/value.hpp>
#include <gtest/gtest.h>

namespace nimbrel::test {
namespace {

namespace json = boost::json;

TEST(VersionEndpoints, ServeTheBuildVersionByDefault) {
    ServerProcess server;
    // Every expected URL is built from the port the process reports, so the checks hold whichever
    // port it got.
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    // The match is exact, so another host spelling or a trailing slash in the announced address
    // fails here.
    EXPECT_EQ(server.ready_line(), "nimbrel-server listening on " + base);

    Reply plain = http_get(server.port(), "/version");
    EXPECT_EQ(plain.result_int(), 200);
    EXPECT_EQ(plain[boost::beast::http::field::content_type], "application/json");
    // Boost.JSON compares objects without regard to member order, but a missing or additional
    // member makes them unequal, so this pins the complete answer.
    EXPECT_EQ(json_of(plain), (json::value{{"version", NIMBREL_VERSION}, {"environment", "development"}}));

    Reply current = http_get(server.port(), "/api/version/current");
    EXPECT_EQ(current.result_int(), 200);
    // With no settings given, the minimum version equals the current one and the download links
    // start with the address the server listens on. The three URLs differ in file name pattern:
    // the Android one has no platform part.
    json::value expected = {
        {"version", NIMBREL_VERSION},
        {"minVersion", NIMBREL_VERSION},
        {"forceUpdate", false},
        {"critical", false},
        {"downloadUrl",
         {{"windows", base + "/uploads/quorin-scheduler-windows-latest.exe"},
          {"linux", base + "/uploads/quorin-scheduler-linux-latest.tar.gz"},
          {"android", base + "/uploads/quorin-scheduler-latest.apk"}}},
        {"releaseNotes",
         {{"pt-BR", "Correções de erros e melhorias de desempenho."}, {"en", "Bug fixes and performance improvements."}}},
    };
    EXPECT_EQ(json_of(current), expected);
    EXPECT_EQ(server.stop(), 0);
}

// One row starts a server with `args` and `env`, asks it for `target` and compares the single
// member that `pointer` selects. The rest of the answer is not looked at, so a row stays valid
// when other members are added.
struct OverrideCase {
    std::string name;
    std::vector<std::string> args;
    Env env;
    std::string target;
    std::string pointer;  // JSON pointer into the answer
    // Held as a JSON value so that the kind counts too: ForceUpdate expects the boolean true, and
    // the string "true" would not match.
    json::value expected;
};

// FlagBeatsVariable gives both sources different values, so "test" can only have come from the
// flag. It also covers the --name=value spelling, where the other rows pass name and value as
// separate arguments.
const OverrideCase override_cases[] = {
    {"EnvironmentFlag", {"--environment", "staging"}, {}, "/version", "/environment", "staging"},
    {"EnvironmentVariable", {}, {{"NIMBREL_SERVER_ENVIRONMENT", "production"}}, "/version", "/environment", "production"},
    {"FlagBeatsVariable",
     {"--environment=test"},
     {{"NIMBREL_SERVER_ENVIRONMENT", "production"}},
     "/version",
     "/environment",
     "test"},
    {"CurrentVersion", {"--current-version", "1.3.0"}, {}, "/api/version/current", "/version", "1.3.0"},
    {"MinVersion", {"--min-version", "1.2.0"}, {}, "/api/version/current", "/minVersion", "1.2.0"},
    {"ForceUpdate", {"--force-update"}, {}, "/api/version/current", "/forceUpdate", true},
    {"CriticalFromVariable", {}, {{"NIMBREL_SERVER_CRITICAL", "true"}}, "/api/version/current", "/critical", true},
    {"PublicUrl",
     {"--public-url", "https://downloads.example.com"},
     {},
     "/api/version/current",
     "/downloadUrl/windows",
     "https://downloads.example.com/uploads/quorin-scheduler-windows-latest.exe"},
    {"PublicUrlForAndroid",
     {"--public-url", "https://d.example.com"},
     {},
     "/api/version/current",
     "/downloadUrl/android",
     "https://d.example.com/uploads/quorin-scheduler-latest.apk"},
    {"ReleaseNotesEnglish",
     {"--release-notes-en", "New calendar"},
     {},
     "/api/version/current",
     "/releaseNotes/en",
     "New calendar"},
    {"ReleaseNotesPortuguese",
     {"--release-notes-pt", "Novo calendário"},
     {},
     "/api/version/current",
     "/releaseNotes/pt-BR",
     "Novo calendário"},
};

class VersionOverride : public testing::TestWithParam<OverrideCase> { };

TEST_P(VersionOverride, IsServed) {
    const auto& c = GetParam();
    // Settings are handed over at start, so each row needs a process of its own.
    ServerProcess server(c.args, c.env);
    Reply reply = http_get(server.port(), c.target);
    // Stops here on an error answer, because json_of throws when the body is not JSON.
    ASSERT_EQ(reply.result_int(), 200);
    json::value body = json_of(reply);
    boost::system::error_code ec;
    // The overload with an error code returns null for a path that does not exist instead of
    // throwing. "/releaseNotes/pt-BR" steps through two objects; the assertion below guards the
    // dereference after it.
    const json::value* found = body.find_pointer(c.pointer, ec);
    ASSERT_NE(found, nullptr) << body;
    EXPECT_EQ(*found, c.expected);
    EXPECT_EQ(server.stop(), 0);
}

// The row name becomes part of the test name, so it must be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, VersionOverride, testing::ValuesIn(override_cases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace nimbrel::test
