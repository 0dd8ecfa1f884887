/*
 * Brings a database up to the newest schema version by running the SQL of the migrations it lacks.
 * The schema_migrations table holds one row per applied version, and the highest one decides where
 * to resume. A migration and its row are committed together, so a failure keeps the earlier ones
 * and a later run continues from there.
 */
#include "db/migrations.h"

namespace nimbrel::db {

namespace {

void ensure_table(Connection& connection) {
    connection.exec("CREATE TABLE IF NOT EXISTS schema_migrations ("
                    " version INTEGER PRIMARY KEY,"
                    " name TEXT NOT NULL,"
                    " applied_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')))");
}

}  // namespace

int schema_version(Connection& connection) {
    ensure_table(connection);
    Statement query(connection, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    // An aggregate without GROUP BY yields exactly one row, even from an empty table.
    query.step();
    return static_cast<int>(query.column_int64(0));
}

MigrationReport migrate(Connection& connection, const std::vector<Migration>& migrations) {
    MigrationReport report;
    report.from_version = schema_version(connection);
    const int known = migrations.empty() ? 0 : migrations.back().version;
    if (report.from_version > known)
        throw SchemaTooNew("the database " + connection.path() + " has schema version " + std::to_string(report.from_version)
                           + ", but this program knows versions up to " + std::to_string(known)
                           + "; run a newer nimbrel-server or use another data folder");

    int expected = 1;
    for (const auto& migration : migrations) {
        // Versions must run 1, 2, 3: a list of 1 and 3 fails at 3, where 2 is expected.
        if (migration.version != expected++)
            throw Error("migration " + migration.name + " is out of order (version " + std::to_string(migration.version) + ")");
        if (migration.version <= report.from_version) continue;
        Transaction transaction(connection);
        // Another process may have applied it since we looked.
        Statement done(connection, "SELECT 1 FROM schema_migrations WHERE version = ?1");
        done.bind(1, migration.version);
        // The transaction already holds the write lock, so this answer cannot change before the
        // commit. Skipping rolls back the empty transaction and leaves the version out of the
        // report.
        if (done.step()) continue;
        try {
            connection.exec(migration.sql);
        } catch (const Error& e) {
            throw Error("migration " + std::to_string(migration.version) + " " + migration.name + " failed: " + e.what());
        }
        Statement record(connection, "INSERT INTO schema_migrations (version, name) VALUES (?1, ?2)");
        record.bind(1, migration.version).bind(2, migration.name).run();
        transaction.commit();
        report.applied.push_back(std::to_string(migration.version) + " " + migration.name);
    }
    // Read again, so that it includes versions another process applied.
    report.to_version = schema_version(connection);
    return report;
}

}  // namespace nimbrel::db
