/*
 * Tests the SQLite layer against real database files: connections and prepared statements, scoped
 * transactions, the connection pool, schema migrations and seed steps. GoogleTest builds a new
 * fixture object for each test, and the connections a test opens through path() share one file.
 * Tests rely on this to close a connection and reopen the same database, or to let several threads
 * write to it. Two small helpers run a query and hand back its first column for the checks.
 */
#include "db/connection.h"
#include "db/migrations.h"
#include "db/pool.h"
#include "db/seed.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <thread>

namespace nimbrel::db {
namespace {

class DbTest : public testing::Test {
protected:
    std::string path() const { return (dir_.path() / "scheduler.db").string(); }
    test::TempDir dir_;
};

// A query without rows gives a marker text, so a failed comparison shows what happened instead of
// reading a column that is not there.
std::string text_of(Connection& c, const std::string& sql) {
    Statement query(c, sql);
    return query.step() ? query.column_text(0) : std::string("<no row>");
}

// Meant for COUNT(*) queries, which yield one row even over an empty table; that is why the result
// of step() is not looked at.
std::int64_t count_of(Connection& c, const std::string& sql) {
    Statement query(c, sql);
    query.step();
    return query.column_int64(0);
}

TEST_F(DbTest, ConnectionUsesWalAndForeignKeys) {
    Connection c(path());
    EXPECT_EQ(text_of(c, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(text_of(c, "PRAGMA foreign_keys"), "1");
    EXPECT_EQ(text_of(c, "PRAGMA busy_timeout"), "5000");
}

TEST_F(DbTest, StatementBindsByIndexAndNameAndReadsColumns) {
    Connection c(path());
    c.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, score REAL, note TEXT)");
    // SQLite numbers parameters from the left: :name gets 1, ?2 is 2 and @note gets the next
    // number, 3. Index 2 therefore means the score, even beside parameters bound by name.
    Statement insert(c, "INSERT INTO t (name, score, note) VALUES (:name, ?2, @note)");
    insert.bind(":name", "Ana").bind(2, 4.5).bind("@note", std::optional<std::string>{}).run();
    EXPECT_EQ(c.last_insert_id(), 1);
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    insert.reset();
    insert.bind(":name", std::string("Bo'b \"x\"")).bind(2, 7).bind("@note", std::optional<std::string>{"hi"}).run();
    EXPECT_EQ(c.changes(), 1);

    Statement select(c, "SELECT id, name, score, note FROM t ORDER BY id");
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.column_count(), 4);
    EXPECT_EQ(select.column_int64(0), 1);
    EXPECT_EQ(select.column_text(1), "Ana");
    EXPECT_DOUBLE_EQ(select.column_double(2), 4.5);
    EXPECT_TRUE(select.is_null(3));
    EXPECT_EQ(select.column_optional_text(3), std::nullopt);
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.column_text(1), "Bo'b \"x\"");
    EXPECT_EQ(select.column_optional_text(3), "hi");
    EXPECT_FALSE(select.step());
}

TEST_F(DbTest, EmptyTextIsTextNotNull) {
    Connection c(path());
    c.exec("CREATE TABLE t (v TEXT NOT NULL)");
    Statement insert(c, "INSERT INTO t (v) VALUES (?1)");
    // A default string_view has a null data pointer. Passed to SQLite as it is, that would bind
    // NULL and break the NOT NULL constraint, so bind() has to tell empty from null.
    insert.bind(1, std::string_view()).run();
    Statement select(c, "SELECT v IS NULL, v = '' FROM t");
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.column_int64(0), 0);
    EXPECT_EQ(select.column_int64(1), 1);
}

TEST_F(DbTest, ErrorsNameTheProblem) {
    Connection c(path());
    EXPECT_THROW(Statement(c, "SELECT FROM nowhere"), Error);
    c.exec("CREATE TABLE t (v TEXT NOT NULL)");
    Statement insert(c, "INSERT INTO t (v) VALUES (:v)");
    EXPECT_THROW(insert.bind(":missing", 1), Error);
    // Binding null succeeds; the constraint is checked only when run() tries to write the row.
    insert.bind(":v", nullptr);
    try {
        insert.run();
        FAIL() << "a NOT NULL violation must throw";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("NOT NULL"), std::string::npos) << e.what();
    }
}

TEST_F(DbTest, TransactionRollsBackUnlessCommitted) {
    Connection c(path());
    c.exec("CREATE TABLE t (v INTEGER)");
    {
        Transaction t(c);
        // The temporary statement is finalized at the end of this line, before the transaction's
        // destructor rolls back.
        Statement(c, "INSERT INTO t VALUES (1)").run();
    }
    EXPECT_EQ(count_of(c, "SELECT COUNT(*) FROM t"), 0);
    try {
        // This transaction ends through stack unwinding, the way a failing request handler would
        // leave it.
        Transaction t(c);
        Statement(c, "INSERT INTO t VALUES (2)").run();
        throw std::runtime_error("handler failed");
    } catch (const std::runtime_error&) { }
    EXPECT_EQ(count_of(c, "SELECT COUNT(*) FROM t"), 0);
    {
        Transaction t(c);
        Statement(c, "INSERT INTO t VALUES (3)").run();
        t.commit();
    }
    EXPECT_EQ(count_of(c, "SELECT COUNT(*) FROM t"), 1);
}

TEST_F(DbTest, PoolGivesEachConcurrentCallerItsOwnConnection) {
    Pool pool(path());
    {
        // Holding both leases at once forces the pool to provide two different connections.
        auto first = pool.lease();
        auto second = pool.lease();
        EXPECT_NE(&*first, &*second);
        first->exec("CREATE TABLE t (v INTEGER)");
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&pool, i] {
            for (int j = 0; j < 25; ++j) {
                // The lease lasts for one insert, so the threads keep taking and returning
                // connections while others write to the same file.
                auto c = pool.lease();
                Statement(*c, "INSERT INTO t VALUES (?1)").bind(1, i * 100 + j).run();
            }
        });
    for (auto& t : threads) t.join();
    auto c = pool.lease();
    // Four threads with 25 rows each make 100; a write lost to a locked database would show here.
    EXPECT_EQ(count_of(*c, "SELECT COUNT(*) FROM t"), 100);
}

// The second step refers to the table of the first, so their order matters. Passing only
// two_steps[0] plays the part of an older program.
const std::vector<Migration> two_steps = {
    {1, "people", "CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"},
    {2, "pets", "CREATE TABLE pets (id INTEGER PRIMARY KEY, owner INTEGER NOT NULL REFERENCES people(id));"},
};

TEST_F(DbTest, MigrationsApplyOnceAndAreRecorded) {
    {
        Connection c(path());
        auto report = migrate(c, {two_steps[0]});
        EXPECT_EQ(report.from_version, 0);
        EXPECT_EQ(report.to_version, 1);
        EXPECT_EQ(report.applied, std::vector<std::string>{"1 people"});
    }
    // Reopening shows that the version was stored in the file and not just remembered by the first
    // connection.
    Connection c(path());
    auto report = migrate(c, two_steps);
    EXPECT_EQ(report.from_version, 1);
    EXPECT_EQ(report.applied, std::vector<std::string>{"2 pets"});
    auto again = migrate(c, two_steps);
    EXPECT_TRUE(again.applied.empty());
    EXPECT_EQ(again.to_version, 2);
    EXPECT_EQ(count_of(c, "SELECT COUNT(*) FROM schema_migrations"), 2);
    // Foreign keys are enforced on migrated tables.
    EXPECT_THROW(Statement(c, "INSERT INTO pets (owner) VALUES (42)").run(), Error);
}

TEST_F(DbTest, DatabaseOfANewerProgramIsRefused) {
    {
        Connection c(path());
        migrate(c, two_steps);
    }
    Connection c(path());
    try {
        // The file is at version 2 while this list ends at 1, so the message must name both
        // numbers.
        migrate(c, {two_steps[0]});
        FAIL() << "expected SchemaTooNew";
    } catch (const SchemaTooNew& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("schema version 2"), std::string::npos) << text;
        EXPECT_NE(text.find("up to 1"), std::string::npos) << text;
    }
}

TEST_F(DbTest, FailedMigrationLeavesNoTrace) {
    Connection c(path());
    std::vector<Migration> broken
        = {two_steps[0], {2, "broken", "CREATE TABLE half (v INTEGER); INSERT INTO nowhere VALUES (1);"}};
    EXPECT_THROW(migrate(c, broken), Error);
    // Step 1 was finished before step 2 failed, so it stays. The CREATE TABLE of step 2 had
    // already run and must be rolled back along with the failing INSERT.
    EXPECT_EQ(schema_version(c), 1);
    EXPECT_EQ(count_of(c, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'half'"), 0);
}

TEST_F(DbTest, MigrationListMustBeConsecutive) {
    Connection c(path());
    std::vector<Migration> gap = {two_steps[0], {3, "skipped", "SELECT 1;"}};
    EXPECT_THROW(migrate(c, gap), Error);
}

TEST_F(DbTest, ServerMigrationsCreateTheMetaTable) {
    Connection c(path());
    migrate(c, server_migrations());
    // Versions start at 1 and have no gaps, so the last version equals the length of the list.
    EXPECT_EQ(schema_version(c), static_cast<int>(server_migrations().size()));
    EXPECT_EQ(count_of(c, "SELECT COUNT(*) FROM server_meta WHERE key = 'created_at'"), 1);
}

TEST_F(DbTest, SeedStepsRunInOrderEachInATransaction) {
    Connection c(path());
    c.exec("CREATE TABLE t (v TEXT)");
    std::vector<SeedStep> steps = {
        {"first",
         [](Connection& c) {
             Statement(c, "INSERT INTO t VALUES ('a')").run();
             return "1 row";
         }},
        {"second",
         [](Connection& c) {
             Statement(c, "INSERT INTO t VALUES ('b')").run();
             return "1 more";
         }},
    };
    EXPECT_EQ(run_seed_steps(c, steps), (std::vector<std::string>{"first: 1 row", "second: 1 more"}));
    // The return type is spelled out because a lambda without a return statement would be deduced
    // to return void.
    std::vector<SeedStep> failing = {{"bad", [](Connection& c) -> std::string {
                                          Statement(c, "INSERT INTO t VALUES ('c')").run();
                                          throw Error("no");
                                      }}};
    EXPECT_THROW(run_seed_steps(c, failing), Error);
    // Only 'a' and 'b' remain: the row 'c' was written before the throw and went with its step's
    // transaction.
    EXPECT_EQ(count_of(c, "SELECT COUNT(*) FROM t"), 2);
}

}  // namespace
}  // namespace nimbrel::db
