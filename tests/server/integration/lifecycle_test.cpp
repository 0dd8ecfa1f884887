// Start, stop, seeding and schema handling of the real program.
#include "db/connection.h"
#include "db/migrations.h"
#include "support/demo_server.h"
#include "support/http_client.h"
#include "support/server_process.h"
#include "support/ws_client.h"

#include <gtest/gtest.h>

namespace nimbrel::test {
namespace {

// The name becomes the test's suffix through the lambda below, so it has to be unique and made of
// letters, digits and underscores, as GoogleTest demands.
struct SignalCase {
    std::string name;
    int signal;
};

class StopSignal : public testing::TestWithParam<SignalCase> { };

// The stop has to cope with three connections in different states: one idle after a full answer,
// one in the middle of a request and one upgraded to a WebSocket. None of them may hold up the
// exit or change its code.
TEST_P(StopSignal, EndsWithExitCodeZeroWithOpenConnections) {
    DemoProcess demo({});
    ServerProcess& server = demo.server;
    RawConnection keep_alive(server.port());
    // HTTP/1.1 keeps the connection open by default, so after this answer the server waits for a
    // next request that does not come.
    keep_alive.send("GET /version HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(keep_alive.read_reply().result_int(), 200);
    RawConnection half(server.port());
    // The request line is cut off, which leaves the server with an unfinished request when the
    // signal arrives.
    half.send("GET /ver");
    WsClient ws(server.port(), "/ws?sessionId=" + demo.login("user"));
    ws.send_text(R"({"type":"ping"})");
    // The pong shows that the upgraded socket is already handling messages before the signal is
    // sent.
    ws.read_until_type("pong");

    EXPECT_EQ(server.stop(GetParam().signal), 0);
    EXPECT_TRUE(keep_alive.read_until_closed().closed);
    EXPECT_TRUE(half.read_until_closed().closed);
}

INSTANTIATE_TEST_SUITE_P(Table, StopSignal, testing::Values(SignalCase{"Terminate", SIGTERM}, SignalCase{"Interrupt", SIGINT}),
                         [](const auto& info) { return info.param.name; });

// Taken from the migration list itself, so a new migration needs no change here. It relies on the
// list not being empty and on its last entry having the highest version.
const std::string latest_version = std::to_string(db::server_migrations().back().version);
const auto migration_count = static_cast<std::int64_t>(db::server_migrations().size());

// Reads the database file directly, past the server. The result of step() is not looked at, so the
// query must yield a row, as COUNT(*) does even for an empty table.
std::int64_t count_rows(const std::string& data_dir, const std::string& sql) {
    db::Connection connection(data_dir + "/scheduler.db");
    db::Statement query(connection, sql);
    query.step();
    return query.column_int64(0);
}

TEST(Schema, MigrationsAreAppliedOnceAcrossRestarts) {
    TempDir dir;
    // Run 0 meets an empty directory and must apply the migrations; runs 1 and 2 must both find
    // the schema up to date.
    for (int run = 0; run < 3; ++run) {
        ServerProcess server({"--data-dir", dir.str()});
        EXPECT_EQ(http_get(server.port(), "/api/health").result_int(), 200);
        EXPECT_EQ(server.stop(), 0);
        const std::string log = server.stderr_text();
        if (run == 0)
            EXPECT_NE(log.find("schema: applied [1 server_meta]"), std::string::npos) << log;
        else
            EXPECT_NE(log.find("schema: up to date at version " + latest_version), std::string::npos) << log;
    }
    EXPECT_EQ(count_rows(dir.str(), "SELECT COUNT(*) FROM schema_migrations"), migration_count);
    EXPECT_EQ(count_rows(dir.str(), "SELECT COUNT(*) FROM server_meta"), 1);
}

TEST(Schema, DatabaseOfANewerProgramIsRefused) {
    TempDir dir;
    {
        // The inner block closes this connection before the program opens the same file.
        db::Connection connection(dir.str() + "/scheduler.db");
        connection.exec("CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_at TEXT);"
                        "INSERT INTO schema_migrations (version, name) VALUES (1, 'server_meta'), (99, 'from_the_future');");
    }
    // Serving and seeding both have to refuse, since either one would otherwise work on a schema
    // it does not know.
    for (const auto& args : {std::vector<std::string>{"--port", "0", "--data-dir", dir.str()},
                             std::vector<std::string>{"seed", "--data-dir", dir.str()}}) {
        RunResult result = run_server_program(args);
        EXPECT_EQ(result.exit_code, 1);
        // The refusal must come before the server announces that it is listening.
        EXPECT_EQ(result.out.find("listening"), std::string::npos) << result.out;
        EXPECT_NE(result.err.find("schema version 99"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("newer nimbrel-server"), std::string::npos) << result.err;
    }
}

TEST(Seed, SubcommandMigratesAndIsIdempotent) {
    TempDir dir;
    RunResult first = run_server_program({"seed", "--data-dir", dir.str()});
    EXPECT_EQ(first.exit_code, 0) << first.err;
    EXPECT_NE(first.out.find("database: " + dir.str() + "/scheduler.db"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("schema: applied [1 server_meta]"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("accounts: added admin, manager, user, multi, newcomer"), std::string::npos) << first.out;

    // This time the directory comes from the environment instead of the flag. Finding the accounts
    // present also shows that both ways lead to the same database.
    RunResult second = run_server_program({"seed"}, {{"NIMBREL_SERVER_DATA_DIR", dir.str()}});
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_NE(second.out.find("schema: up to date at version " + latest_version), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("accounts: demo accounts present"), std::string::npos) << second.out;
    EXPECT_EQ(count_rows(dir.str(), "SELECT COUNT(*) FROM schema_migrations"), migration_count);
    // Five is the number of names in the "accounts: added" line above; a repeated insert would
    // raise it.
    EXPECT_EQ(count_rows(dir.str(), "SELECT COUNT(*) FROM users"), 5);
}

TEST(Seed, FlagSeedsBeforeListening) {
    TempDir dir;
    ServerProcess server({"--seed-demo", "--data-dir", dir.str()});
    EXPECT_EQ(http_get(server.port(), "/api/health").result_int(), 200);
    EXPECT_EQ(server.stop(), 0);
    // With the flag the accounts line is looked for on stderr, while the seed subcommand prints it
    // on stdout.
    EXPECT_NE(server.stderr_text().find("accounts: added admin"), std::string::npos) << server.stderr_text();
}

TEST(DataDir, IsCreatedWhenMissing) {
    TempDir dir;
    // Three missing levels, so creating just the last directory would not be enough.
    const std::string nested = dir.str() + "/a/b/c";
    ServerProcess server({"--data-dir", nested});
    EXPECT_EQ(server.stop(), 0);
    EXPECT_TRUE(std::filesystem::exists(nested + "/scheduler.db"));
}

// Both parts are searched for as substrings, so an empty one sets no condition on its stream.
struct CommandLineCase {
    std::string name;
    std::vector<std::string> args;
    int exit_code;
    std::string out_part;
    std::string err_part;
};

const CommandLineCase command_line_cases[] = {
    {"Help", {"--help"}, 0, "--header-timeout-ms", ""},
    {"UnknownFlag", {"--frobnicate"}, 2, "", "unknown option --frobnicate"},
    {"BadPort", {"--port", "seventy"}, 2, "", "--port expects a whole number"},
};

class CommandLine : public testing::TestWithParam<CommandLineCase> { };

TEST_P(CommandLine, ExitsWithAnswer) {
    const auto& c = GetParam();
    RunResult result = run_server_program(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_NE(result.out.find(c.out_part), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(c.err_part), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLine, testing::ValuesIn(command_line_cases),
                         [](const auto& info) { return info.param.name; });

TEST(Listen, AddressInUseIsReported) {
    ServerProcess first;
    // The port is the one the first server really holds, so the second cannot bind it and has to
    // exit by itself.
    RunResult second = run_server_program({"--port", std::to_string(first.port()), "--data-dir", first.data_dir()});
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_NE(second.err.find("nimbrel-server:"), std::string::npos) << second.err;
    // The failed start must leave the first server able to stop normally.
    EXPECT_EQ(first.stop(), 0);
}

}  // namespace
}  // namespace nimbrel::test
