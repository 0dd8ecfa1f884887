#pragma once

#include "config/config.h"
#include "db/connection.h"

#include <functional>
#include <string>
#include <vector>

namespace nimbrel::db {

// One resource's demo data. A step must be idempotent (insert what is missing,
// leave what is there) and returns a line saying what it did.
struct SeedStep {
    std::string name;
    std::function<std::string(Connection&)> run;
};

// Runs each step in its own transaction; returns their lines in order.
std::vector<std::string> run_seed_steps(Connection& connection, const std::vector<SeedStep>& steps);

// The demo data of every resource, in dependency order (accounts before the
// bookings that refer to them). Resources add their step here.
std::vector<SeedStep> demo_seed_steps(const config::Config& config);

}  // namespace nimbrel::db
