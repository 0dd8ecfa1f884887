#pragma once

#include "db/connection.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nimbrel::db {

// One step of the schema. Versions start at 1, are consecutive and never
// change once released: a new table or column is a new migration at the end.
struct Migration {
    int version;
    std::string name;
    std::string sql;
};

// The database was written by a newer program.
class SchemaTooNew : public Error {
public:
    using Error::Error;
};

struct MigrationReport {
    int from_version = 0;
    int to_version = 0;
    std::vector<std::string> applied;  // "3 add_rooms", in order
};

// Applies every pending migration, each in its own transaction, and records it
// in schema_migrations. Throws SchemaTooNew when the database knows a version
// the list does not.
MigrationReport migrate(Connection& connection, const std::vector<Migration>& migrations);

// The highest version recorded in schema_migrations (0 for a new database).
int schema_version(Connection& connection);

// The count of writes to the tables the lists are made of (bookings, their
// attendees, room bookings and accounts), which the database keeps itself.
// Read it before the list it stands for.
std::int64_t list_changes(Connection& connection);
// The most days a booking ever ran past its first day (kept with the count).
std::int64_t longest_stay(Connection& connection);

// The server's own migrations, in order (db/schema.cpp).
const std::vector<Migration>& server_migrations();

}  // namespace nimbrel::db
