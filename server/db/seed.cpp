#include "db/seed.h"

namespace nimbrel::db {

std::vector<std::string> run_seed_steps(Connection& connection, const std::vector<SeedStep>& steps) {
    std::vector<std::string> lines;
    for (const auto& step : steps) {
        Transaction transaction(connection);
        lines.push_back(step.name + ": " + step.run(connection));
        transaction.commit();
    }
    return lines;
}

const std::vector<SeedStep>& demo_seed_steps() {
    static const std::vector<SeedStep> steps = {};
    return steps;
}

}  // namespace nimbrel::db
