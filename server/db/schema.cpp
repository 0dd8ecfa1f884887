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
    };
    return list;
}

}  // namespace nimbrel::db
