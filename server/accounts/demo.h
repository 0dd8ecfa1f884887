#pragma once

#include "config/config.h"
#include "db/seed.h"

#include <string>

namespace nimbrel::accounts {

// <data-dir>/demo-accounts.json: a JSON array of {"email", "name",
// "password", "role", "roles", "mustChangePassword"}, readable by the owner
// only. Test fixtures sign in with it.
std::string demo_accounts_path(const std::string& data_dir);

// Adds the demo accounts that are missing: one per role, one holding every
// role and one that must change its password. Their passwords are random at
// first seeding (the one that must change it has the initial password, as a
// new account would) and kept in demo-accounts.json, whose entries are reused
// when the database is seeded again.
db::SeedStep demo_accounts_step(const config::Config& config);

// The demo accounts with their passwords as lines for people; empty when the
// file does not exist.
std::string demo_accounts_listing(const std::string& data_dir);

}  // namespace nimbrel::accounts
