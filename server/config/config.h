#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::config {

// Values served by GET /api/version/current.
struct VersionRecord {
    std::string version;
    std::string min_version;
    bool force_update = false;
    bool critical = false;
    std::string public_url;  // empty: http://ADDRESS:PORT of the listener
    std::string release_notes_en;
    std::string release_notes_pt;
};

struct Config {
    std::string address = "127.0.0.1";
    std::uint16_t port = 7777;
    std::string data_dir;
    std::string environment = "development";
    unsigned threads = 2;
    std::chrono::milliseconds header_timeout{15000};
    std::chrono::milliseconds idle_timeout{60000};
    std::chrono::milliseconds body_timeout{30000};
    std::size_t max_body_bytes = 1024 * 1024;
    std::size_t max_header_bytes = 8 * 1024;
    std::size_t ws_max_queued_messages = 256;
    bool seed_demo = false;
    VersionRecord version;

    // Accounts and sessions.
    std::chrono::milliseconds session_idle{480ll * 60 * 1000};  // signed out after this long unused
    std::chrono::milliseconds session_max{168ll * 3600 * 1000};  // signed out this long after sign-in
    std::string initial_password = "Lumo@507";  // of new and reset accounts
    unsigned password_threads = 2;  // Argon2 workers
    bool secure_cookies = false;  // behind a TLS front end

    // Failed sign-ins (counted in memory): a name or a client address that
    // failed this often within the window must wait.
    unsigned sign_in_failures_per_name = 5;
    unsigned sign_in_failures_per_address = 20;
    std::chrono::milliseconds sign_in_window{15ll * 60 * 1000};

    // Origins of the web app (config::normalized_origin form): the pages that
    // may open the ticket channel with the session cookie.
    std::vector<std::string> web_app_origins{"http://127.0.0.1:7777"};

    // The private calendar feed: the time zone its times are written in (an
    // IANA name; empty: the server's own zone, see calendar::local_zone_name)
    // and the venue's address, the location of every event.
    std::string venue_time_zone;
    std::string venue_address = "Avenida das Nações Unidas 12901, Torre Norte, 14º andar, São Paulo - SP";
};

enum class Command { serve, seed, help };

struct ParseResult {
    Command command = Command::serve;
    Config config;
    std::string error;  // not empty: the arguments are unusable; the text says why
};

// Reads an environment variable; returns nothing when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

EnvLookup process_environment();

// Flags win over environment variables, which win over the defaults.
// Arguments exclude the program name.
ParseResult parse(const std::vector<std::string>& args, const EnvLookup& env);

// The default data folder: $XDG_DATA_HOME/nimbrel-server, else
// $HOME/.local/share/nimbrel-server.
std::string default_data_dir(const EnvLookup& env);

std::string usage();

// Whether the text can be an IANA time zone name ("America/Sao_Paulo",
// "Etc/GMT+3"). Such a name is a file under the zone folder, so it is held to
// the letters, digits and signs these names use: no absolute path, no "." or
// "..".
bool is_zone_name(std::string_view text);

}  // namespace nimbrel::config
