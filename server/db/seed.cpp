/*
 * Runs named seed steps one after another over one connection, collecting a line from each, and
 * builds the demo list out of the steps that four resources supply.
 */
#include "db/seed.h"

#include "accounts/demo.h"
#include "bookings/bookings.h"
#include "rooms/rooms.h"
#include "tickets/tickets.h"

namespace nimbrel::db {

std::vector<std::string> run_seed_steps(Connection& connection, const std::vector<SeedStep>& steps) {
    std::vector<std::string> lines;
    for (const auto& step : steps) {
        Transaction transaction(connection);
        lines.push_back(step.name + ": " + step.run(connection));
        // Reached only when the step returned; an exception leaves the loop with the earlier steps
        // already committed.
        transaction.commit();
    }
    return lines;
}

std::vector<SeedStep> demo_seed_steps(const config::Config& config) {
    return {accounts::demo_accounts_step(config), bookings::demo_bookings_step(config), rooms::demo_room_bookings_step(config),
            tickets::demo_tickets_step(config)};
}

}  // namespace nimbrel::db
