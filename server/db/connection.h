#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace nimbrel::db {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One SQLite connection. Not thread-safe: use it from one thread at a time
// (the Pool hands out one connection per caller).
class Connection {
public:
    // Opens (creating if needed) the database file and applies the per-connection
    // settings: WAL journal, foreign keys, busy timeout.
    explicit Connection(const std::string& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs SQL text without parameters (schema scripts, pragmas). Data goes
    // through Statement.
    void exec(const std::string& sql);

    std::int64_t last_insert_id() const;
    int changes() const;
    sqlite3* handle() const { return db_; }
    const std::string& path() const { return path_; }

    // Statements kept prepared for reuse (see Statement's `reused`): one
    // taken out is the caller's until it is given back, reset.
    using PreparedList = std::vector<sqlite3_stmt*>;
    // The statement, and the list it goes back to.
    std::pair<sqlite3_stmt*, PreparedList*> take_prepared(std::string_view sql);
    static void give_back(PreparedList& home, sqlite3_stmt* statement);

private:
    struct SqlHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view sql) const { return std::hash<std::string_view>{}(sql); }
    };
    sqlite3* db_ = nullptr;
    std::string path_;
    std::unordered_map<std::string, PreparedList, SqlHash, std::equal_to<>> prepared_;
};

// Asks Statement for a statement kept prepared on its connection.
struct Reused {
    explicit Reused() = default;
};
inline constexpr Reused reused{};

// A prepared statement. Binding indexes start at 1, column indexes at 0.
class Statement {
public:
    Statement(Connection& connection, std::string_view sql);
    // The same, prepared once per connection and reused: for statements of
    // the busiest requests. The SQL must not differ in what it binds each time.
    Statement(Connection& connection, std::string_view sql, Reused);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, std::nullptr_t);
    template <typename T> Statement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, nullptr);
    }
    // Named parameters, written with their prefix: ":name", "@name" or "$name".
    template <typename T> Statement& bind(std::string_view name, const T& value) { return bind(index_of(name), value); }

    // Advances to the next row: true when a row is available, false when done.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    // Makes the statement ready to run again (bindings are kept).
    void reset();

    bool is_null(int column) const;
    std::int64_t column_int64(int column) const;
    double column_double(int column) const;
    std::string column_text(int column) const;
    // The text of a column without a copy: valid until the next step, reset
    // or column call on this column.
    std::string_view column_view(int column) const;
    // The same, and false for NULL: one call for what is_null and
    // column_view find out in three (for text columns).
    bool column_text_if_set(int column, std::string_view& text) const;
    // The same for a number: is_null and column_int64 in one.
    bool column_int64_if_set(int column, std::int64_t& number) const;
    std::optional<std::string> column_optional_text(int column) const;
    int column_count() const;

private:
    int index_of(std::string_view name) const;
    void check_bind(int rc, int index);

    Connection& connection_;
    sqlite3_stmt* stmt_ = nullptr;
    Connection::PreparedList* home_ = nullptr;  // where a reused statement goes back to
};

// BEGIN IMMEDIATE on construction; rolls back in the destructor unless commit()
// was called.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& connection_;
    bool done_ = false;
};

}  // namespace nimbrel::db
