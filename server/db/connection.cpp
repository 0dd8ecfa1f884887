/*
 * Wraps the SQLite C interface in objects that release what they hold and report failed SQL as
 * Error. A Connection opens the file and sets it up; a Statement compiles SQL on it, takes values
 * through bind, and is stepped row by row while the column methods read the current row.
 * Statements and transactions refer to their Connection, and reused statements go back into its
 * lists, so it must outlive them.
 */
#include "db/connection.h"

#include <sqlite3.h>

#include <tuple>

namespace nimbrel::db {
namespace {

constexpr int busy_timeout_ms = 5000;

// SQLite keeps only the message of the latest call on a connection, so call this before any other
// SQLite call on it.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw Error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

Connection::Connection(const std::string& path) : path_(path) {
    // SQLite's memory statistics take a lock shared by every connection on
    // each allocation; nothing here reads them. (Only possible before SQLite
    // starts, so before the first connection.)
    static const int no_memory_statistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)no_memory_statistics;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // SQLite usually sets the handle even when opening fails. The message is copied before
        // closing frees it, and the closing is done here because a constructor that throws gets no
        // destructor call.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw Error("cannot open the database " + path + ": " + message);
    }
    sqlite3_busy_timeout(db_, busy_timeout_ms);
    sqlite3_extended_result_codes(db_, 1);
    // Foreign keys are a per-connection setting, normally off; without them the schema's ON DELETE
    // CASCADE would do nothing. With WAL, synchronous=NORMAL can lose the latest commits in a
    // power cut but keeps the file consistent.
    exec("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
}

Connection::~Connection() {
    for (auto& [sql, list] : prepared_)
        for (auto* statement : list) sqlite3_finalize(statement);
    sqlite3_close_v2(db_);
}

std::pair<sqlite3_stmt*, Connection::PreparedList*> Connection::take_prepared(std::string_view sql) {
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) it = prepared_.emplace(std::string(sql), PreparedList{}).first;
    // The map does not move its elements when it grows, so this address stays valid while the
    // statement is out. An empty list means that none was prepared yet or all are in use: two live
    // statements with the same SQL get one each.
    PreparedList& home = it->second;
    if (!home.empty()) {
        sqlite3_stmt* statement = home.back();
        home.pop_back();
        return {statement, &home};
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
        != SQLITE_OK)
        fail(db_, "cannot prepare \"" + std::string(sql) + "\"");
    return {statement, &home};
}

void Connection::give_back(PreparedList& home, sqlite3_stmt* statement) {
    // A reset keeps the bindings, so they are cleared separately; otherwise the next user would
    // inherit old values for parameters it leaves unbound.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    home.push_back(statement);
}

void Connection::exec(const std::string& sql) {
    char* message = nullptr;
    // Runs the statements in turn and stops at the first error; the earlier ones stay in effect
    // unless a transaction encloses them.
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw Error("SQL failed: " + text);
    }
}

std::int64_t Connection::last_insert_id() const { return sqlite3_last_insert_rowid(db_); }

// Rows changed by triggers are not counted.
int Connection::changes() const { return sqlite3_changes(db_); }

Statement::Statement(Connection& connection, std::string_view sql) : connection_(connection) {
    if (sqlite3_prepare_v3(connection.handle(), sql.data(), static_cast<int>(sql.size()), 0, &stmt_, nullptr) != SQLITE_OK)
        fail(connection.handle(), "cannot prepare \"" + std::string(sql) + "\"");
}

Statement::Statement(Connection& connection, std::string_view sql, Reused) : connection_(connection) {
    std::tie(stmt_, home_) = connection.take_prepared(sql);
}

Statement::~Statement() {
    // Set only by the reused constructor; other statements belong to this object alone and are
    // finalized.
    if (home_)
        Connection::give_back(*home_, stmt_);
    else
        sqlite3_finalize(stmt_);
}

void Statement::check_bind(int rc, int index) {
    if (rc != SQLITE_OK) fail(connection_.handle(), "cannot bind parameter " + std::to_string(index));
}

Statement& Statement::bind(int index, std::int64_t value) {
    check_bind(sqlite3_bind_int64(stmt_, index, value), index);
    return *this;
}

Statement& Statement::bind(int index, double value) {
    check_bind(sqlite3_bind_double(stmt_, index, value), index);
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    // An empty view may point nowhere, which SQLite would store as NULL.
    const char* text = value.data() ? value.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view need only live for this call.
    check_bind(sqlite3_bind_text64(stmt_, index, text, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8), index);
    return *this;
}

Statement& Statement::bind(int index, std::nullptr_t) {
    check_bind(sqlite3_bind_null(stmt_, index), index);
    return *this;
}

int Statement::index_of(std::string_view name) const {
    // SQLite wants a zero-terminated name, which a view does not promise. 0 means not found, as
    // indexes start at 1.
    int index = sqlite3_bind_parameter_index(stmt_, std::string(name).c_str());
    if (index == 0) throw Error("no parameter named " + std::string(name));
    return index;
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(connection_.handle(), "statement failed");
}

void Statement::run() {
    // Steps to the end, because a statement that yields rows is not finished after one step.
    while (step()) { }
}

void Statement::reset() { sqlite3_reset(stmt_); }

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::int64_t Statement::column_int64(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::column_double(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::column_text(int column) const {
    // Text first, then length: fetching the text may convert the value and so change its byte
    // count. NULL becomes an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::string_view Statement::column_view(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string_view();
}

bool Statement::column_text_if_set(int column, std::string_view& text) const {
    // The column's value is read through once: each sqlite3_column_* call
    // looks the column up and checks the connection again. A statement is
    // used by one thread at a time, which is what this needs.
    sqlite3_value* value = sqlite3_column_value(stmt_, column);
    const auto* chars = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (!chars) return false;
    text = std::string_view(chars, static_cast<std::size_t>(sqlite3_value_bytes(value)));
    return true;
}

bool Statement::column_int64_if_set(int column, std::int64_t& number) const {
    sqlite3_value* value = sqlite3_column_value(stmt_, column);
    // Checked before the conversion, which would turn NULL into 0; on false the caller's number is
    // left as it was.
    if (sqlite3_value_type(value) == SQLITE_NULL) return false;
    number = sqlite3_value_int64(value);
    return true;
}

std::optional<std::string> Statement::column_optional_text(int column) const {
    if (is_null(column)) return std::nullopt;
    return column_text(column);
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

// IMMEDIATE takes the write lock at the start, so the wait for another writer happens here and not
// midway, after reads. SQLite refuses a BEGIN inside an open transaction, so these do not nest.
Transaction::Transaction(Connection& connection) : connection_(connection) { connection_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    if (done_) return;
    // An exception that left a destructor would end the program.
    try {
        connection_.exec("ROLLBACK");
    } catch (...) {
        // The transaction is already gone (SQLite rolls back on some errors).
    }
}

void Transaction::commit() {
    connection_.exec("COMMIT");
    // Reached only when COMMIT succeeded; after a failure the destructor still tries to roll back.
    done_ = true;
}

}  // namespace nimbrel::db
