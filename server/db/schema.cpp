#include "db/migrations.h"

namespace nimbrel::db {

const std::vector<Migration>& server_migrations() {
    static const std::vector<Migration> list = {
        {1, "server_meta",
         "CREATE TABLE server_meta ("
         " key TEXT PRIMARY KEY,"
         " value TEXT NOT NULL);"
         "INSERT INTO server_meta (key, value)"
         " VALUES ('created_at', strftime('%Y-%m-%dT%H:%M:%fZ','now'));"},
        {2, "accounts_and_sessions",
         // roles: the held roles in the account's order, comma-separated.
         // sessions keep only the SHA-256 of the token (hex); times are Unix
         // milliseconds.
         "CREATE TABLE users ("
         " id TEXT PRIMARY KEY,"
         " email TEXT NOT NULL COLLATE NOCASE UNIQUE,"
         " name TEXT NOT NULL,"
         " role TEXT NOT NULL CHECK (role IN ('ADMIN', 'MANAGER', 'USER')),"
         " roles TEXT NOT NULL,"
         " avatar_url TEXT,"
         " must_change_password INTEGER NOT NULL DEFAULT 0,"
         " created_at TEXT NOT NULL,"
         " password_hash TEXT NOT NULL);"
         "CREATE TABLE sessions ("
         " token_hash TEXT PRIMARY KEY,"
         " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
         " created_at INTEGER NOT NULL,"
         " last_seen_at INTEGER NOT NULL);"
         "CREATE INDEX sessions_by_user ON sessions(user_id);"},
    };
    return list;
}

}  // namespace nimbrel::db
