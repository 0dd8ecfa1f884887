/*
 * Checks how command-line arguments and environment variables are turned into the server's
 * configuration, and how web origins are brought to one spelling. Calls to parse get their
 * variables from a map through a lookup function, so the real environment of the test process has
 * no influence. The table of accepted settings requires an empty error before it turns the fields
 * of interest into text and compares them; the table of refused ones looks for a telling part of
 * the error message. The origin table calls the normalising function directly.
 */
#include "config/config.h"
#include "config/origin.h"

#include <gtest/gtest.h>

#include <map>

namespace nimbrel::config {
namespace {

// The map is moved into the returned function, which therefore stays usable after the caller's
// temporary is gone. A name that is not in the map gives nullopt, which keeps an unset variable
// distinct from one set to empty text.
EnvLookup env_of(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

// Fixes the value of each setting when neither a flag nor a NIMBREL_SERVER variable is given, so a
// changed default has to be changed here as well.
TEST(ConfigDefaults, MatchTheDocumentedValues) {
    // HOME is the only variable set; with no XDG_DATA_HOME, the data folder is made from it by
    // adding .local/share/nimbrel-server.
    auto result = parse({}, env_of({{"HOME", "/home/ana"}}));
    ASSERT_EQ(result.error, "");
    const Config& c = result.config;
    EXPECT_EQ(result.command, Command::serve);
    EXPECT_EQ(c.address, "127.0.0.1");
    EXPECT_EQ(c.port, 7777);
    EXPECT_EQ(c.data_dir, "/home/ana/.local/share/nimbrel-server");
    EXPECT_EQ(c.environment, "development");
    EXPECT_EQ(c.threads, 2u);
    // The three timeouts are counted in milliseconds: 15, 60 and 30 seconds.
    EXPECT_EQ(c.header_timeout.count(), 15000);
    EXPECT_EQ(c.idle_timeout.count(), 60000);
    EXPECT_EQ(c.body_timeout.count(), 30000);
    EXPECT_EQ(c.max_body_bytes, 1024u * 1024u);
    EXPECT_EQ(c.max_header_bytes, 8u * 1024u);
    EXPECT_FALSE(c.seed_demo);
    EXPECT_EQ(c.version.version, NIMBREL_VERSION);
    EXPECT_EQ(c.version.min_version, NIMBREL_VERSION);
    EXPECT_FALSE(c.version.force_update);
    EXPECT_FALSE(c.version.critical);
    EXPECT_EQ(c.version.public_url, "");
    EXPECT_FALSE(c.version.release_notes_en.empty());
    EXPECT_FALSE(c.version.release_notes_pt.empty());
    EXPECT_EQ(c.sign_in_failures_per_name, 5u);
    EXPECT_EQ(c.sign_in_failures_per_address, 20u);
    EXPECT_EQ(c.sign_in_window, std::chrono::minutes(15));
    // The one origin accepted by default matches the default address and port checked above.
    EXPECT_EQ(c.web_app_origins, std::vector<std::string>{"http://127.0.0.1:7777"});
}

struct SettingCase {
    std::string name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    // Picks the settings a case is about and writes them as text, so numbers, flags, paths and
    // lists fit in one table.
    std::function<std::string(const Config&)> read;
    std::string expected;
};

std::string port_of(const Config& c) { return std::to_string(c.port); }
std::string data_dir_of(const Config& c) { return c.data_dir; }
std::string environment_of(const Config& c) { return c.environment; }
// Puts a single blank between the items and none at the ends; an empty list gives empty text,
// which is how the case without origins is recognised.
std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : " ") + item;
    return text;
}
// Writes the three switches in a fixed order with "-" for one that is off, so a case also shows
// that the switches it does not mention stayed off.
std::string flags_of(const Config& c) {
    return std::string(c.version.force_update ? "force" : "-") + "," + (c.version.critical ? "critical" : "-") + ","
        + (c.seed_demo ? "seed" : "-");
}

// A flag wins over its variable, and the variable over the default. A switch without a value means
// true; to give it one, the cases use the form with "=". XDG_DATA_HOME comes before HOME for the
// data folder. Origins may be separated by commas or given by repeating the flag, which adds to
// the list, but flags replace the variable's list as a whole. An empty origin flag leaves no
// origin at all instead of the default one.
const SettingCase setting_cases[] = {
    {"PortFlag", {"--port", "8080"}, {}, port_of, "8080"},
    {"PortFlagWithEquals", {"--port=0"}, {}, port_of, "0"},
    {"PortFromEnvironment", {}, {{"NIMBREL_SERVER_PORT", "9000"}}, port_of, "9000"},
    {"FlagWinsOverEnvironment", {"--port", "8081"}, {{"NIMBREL_SERVER_PORT", "9000"}}, port_of, "8081"},
    {"AddressFlag", {"--address", "0.0.0.0"}, {}, [](const Config& c) { return c.address; }, "0.0.0.0"},
    {"DataDirFlag", {"--data-dir", "/srv/data"}, {{"XDG_DATA_HOME", "/xdg"}}, data_dir_of, "/srv/data"},
    {"DataDirFromEnvironment", {}, {{"NIMBREL_SERVER_DATA_DIR", "/env/data"}}, data_dir_of, "/env/data"},
    {"DataDirFromXdg", {}, {{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/ana"}}, data_dir_of, "/xdg/nimbrel-server"},
    {"EnvironmentFlag", {"--environment", "staging"}, {}, environment_of, "staging"},
    {"EnvironmentFromEnvironment", {}, {{"NIMBREL_SERVER_ENVIRONMENT", "production"}}, environment_of, "production"},
    {"Timeouts",
     {"--header-timeout-ms", "250", "--idle-timeout-ms=500", "--body-timeout-ms", "750"},
     {},
     [](const Config& c) {
         return std::to_string(c.header_timeout.count()) + "/" + std::to_string(c.idle_timeout.count()) + "/"
             + std::to_string(c.body_timeout.count());
     },
     "250/500/750"},
    {"Threads", {"--threads", "4"}, {}, [](const Config& c) { return std::to_string(c.threads); }, "4"},
    {"BareBooleanFlagsMeanTrue", {"--force-update", "--critical", "--seed-demo"}, {}, flags_of, "force,critical,seed"},
    {"BooleanFlagWithValue", {"--force-update=false", "--critical=yes"}, {}, flags_of, "-,critical,-"},
    {"BooleansFromEnvironment",
     {},
     {{"NIMBREL_SERVER_FORCE_UPDATE", "1"}, {"NIMBREL_SERVER_SEED_DEMO", "true"}},
     flags_of,
     "force,-,seed"},
    {"BooleanFlagBeatsEnvironment", {"--force-update=off"}, {{"NIMBREL_SERVER_FORCE_UPDATE", "on"}}, flags_of, "-,-,-"},
    {"VersionRecord",
     {"--current-version", "1.3.0", "--min-version", "1.2.0", "--public-url", "https://dl.example.com"},
     {},
     [](const Config& c) { return c.version.version + " " + c.version.min_version + " " + c.version.public_url; },
     "1.3.0 1.2.0 https://dl.example.com"},
    {"SessionDefaults",
     {},
     {},
     [](const Config& c) {
         // Shown in milliseconds: 28800000 is 8 hours and 604800000 is 7 days. The options take
         // minutes and hours, and fractions are allowed, so 0.05 minutes further down becomes
         // 3000.
         return std::to_string(c.session_idle.count()) + "/" + std::to_string(c.session_max.count()) + "/" + c.initial_password
             + "/" + std::to_string(c.password_threads) + "/" + (c.secure_cookies ? "secure" : "-");
     },
     "28800000/604800000/Lumo@507/2/-"},
    {"SessionIdleFraction",
     {"--session-idle-minutes", "0.05"},
     {},
     [](const Config& c) { return std::to_string(c.session_idle.count()); },
     "3000"},
    {"SessionMaxFromEnvironment",
     {},
     {{"NIMBREL_SERVER_SESSION_MAX_HOURS", "12"}},
     [](const Config& c) { return std::to_string(c.session_max.count()); },
     "43200000"},
    {"InitialPasswordAndThreads",
     {"--initial-password", "Other#Pass1", "--password-threads=3", "--secure-cookies"},
     {},
     [](const Config& c) {
         return c.initial_password + "/" + std::to_string(c.password_threads) + "/" + (c.secure_cookies ? "secure" : "-");
     },
     "Other#Pass1/3/secure"},
    {"SignInLimits",
     {"--sign-in-failures-per-name", "3", "--sign-in-window-minutes=0.5"},
     {{"NIMBREL_SERVER_SIGN_IN_FAILURES_PER_ADDRESS", "40"}},
     [](const Config& c) {
         // Mixes two flags with a variable to show that the source is chosen setting by setting.
         // Half a minute is 30000 milliseconds.
         return std::to_string(c.sign_in_failures_per_name) + "/" + std::to_string(c.sign_in_failures_per_address) + "/"
             + std::to_string(c.sign_in_window.count());
     },
     "3/40/30000"},
    {"WebAppOriginsSeparatedByCommas",
     {"--web-app-origin", "https://App.Example.com:443, http://localhost:3000/"},
     {},
     [](const Config& c) { return joined(c.web_app_origins); },
     "https://app.example.com http://localhost:3000"},
    {"WebAppOriginRepeated",
     {"--web-app-origin=http://a.example:80", "--web-app-origin", "https://b.example:8443"},
     {},
     [](const Config& c) { return joined(c.web_app_origins); },
     "http://a.example https://b.example:8443"},
    {"WebAppOriginFlagReplacesEnvironment",
     {"--web-app-origin", "https://b.example"},
     {{"NIMBREL_SERVER_WEB_APP_ORIGIN", "https://a.example,https://c.example"}},
     [](const Config& c) { return joined(c.web_app_origins); },
     "https://b.example"},
    {"NoWebAppOrigin", {"--web-app-origin="}, {}, [](const Config& c) { return joined(c.web_app_origins); }, ""},
    {"VenueDefaults",
     {},
     {},
     [](const Config& c) { return c.venue_time_zone + "|" + c.venue_address; },
     "|Avenida das Nações Unidas 12901, Torre Norte, 14º andar, São Paulo - SP"},
    {"VenueFromFlagAndEnvironment",
     {"--venue-time-zone", "America/Sao_Paulo"},
     {{"NIMBREL_SERVER_VENUE_ADDRESS", "Rua Um, 1; sala 2"}},
     [](const Config& c) { return c.venue_time_zone + "|" + c.venue_address; },
     "America/Sao_Paulo|Rua Um, 1; sala 2"},
    {"VenueZoneWithSignAndDigits",
     {"--venue-time-zone=Etc/GMT+3"},
     {},
     [](const Config& c) { return c.venue_time_zone; },
     "Etc/GMT+3"},
    {"ReleaseNotesFromEnvironment",
     {"--release-notes-en", "Faster"},
     {{"NIMBREL_SERVER_RELEASE_NOTES_PT", "Mais rápido"}},
     [](const Config& c) { return c.version.release_notes_en + "|" + c.version.release_notes_pt; },
     "Faster|Mais rápido"},
};

class ConfigSetting : public testing::TestWithParam<SettingCase> { };

TEST_P(ConfigSetting, IsRead) {
    const auto& c = GetParam();
    auto result = parse(c.args, env_of(c.env));
    // Stops the case if the input was refused and prints the message, so that fields of a failed
    // parse are not compared.
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(c.read(result.config), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ConfigSetting, testing::ValuesIn(setting_cases),
                         [](const auto& info) { return info.param.name; });

struct ErrorCase {
    std::string name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    // Must not be empty: a search for empty text succeeds in any string, and the case would then
    // pass without an error having been reported.
    std::string error_part;
};

// The message names the source the bad value came from, the flag or the variable, so the person
// who started the server knows where to look. Several values sit just past a limit: 65536 is one
// above the highest port, and 0 threads or failures one below the lowest. The longest session is
// 8760 hours, which is 365 days of 24. Zone names are checked for their form here, so absolute
// paths, climbing with "..", blanks and empty text are refused while the options are read.
const ErrorCase error_cases[] = {
    {"PortNotANumber", {"--port", "http"}, {}, "--port expects a whole number"},
    {"PortTooLarge", {"--port", "65536"}, {}, "--port expects a whole number from 0 to 65535"},
    {"NegativeThreads", {"--threads", "-1"}, {}, "--threads"},
    {"ZeroThreads", {"--threads", "0"}, {}, "--threads"},
    {"ZeroTimeout", {"--header-timeout-ms", "0"}, {}, "--header-timeout-ms expects a time"},
    {"BadBoolean", {"--critical=maybe"}, {}, "--critical expects true or false"},
    {"MissingValue", {"--data-dir"}, {}, "--data-dir needs a value"},
    {"UnknownFlag", {"--colour", "blue"}, {}, "unknown option --colour"},
    {"StrayArgument", {"serve"}, {}, "unexpected argument \"serve\""},
    {"SessionIdleZero", {"--session-idle-minutes", "0"}, {}, "--session-idle-minutes expects a positive number"},
    {"SessionIdleNegative", {"--session-idle-minutes", "-5"}, {}, "--session-idle-minutes expects a positive number"},
    {"SessionMaxNotANumber", {"--session-max-hours", "a week"}, {}, "--session-max-hours expects a positive number"},
    {"SessionMaxTooLarge", {"--session-max-hours", "9000"}, {}, "at most 8760"},
    {"SignInLimitZero", {"--sign-in-failures-per-name", "0"}, {}, "--sign-in-failures-per-name expects a whole number from 1"},
    {"WebAppOriginWithPath", {"--web-app-origin", "https://app.example.com/login"}, {}, "--web-app-origin expects origins"},
    {"WebAppOriginNull", {}, {{"NIMBREL_SERVER_WEB_APP_ORIGIN", "null"}}, "NIMBREL_SERVER_WEB_APP_ORIGIN expects origins"},
    {"VenueZoneAsAbsolutePath", {"--venue-time-zone", "/etc/passwd"}, {}, "--venue-time-zone expects a time zone name"},
    {"VenueZoneClimbingOut", {"--venue-time-zone", "../../etc/passwd"}, {}, "--venue-time-zone expects a time zone name"},
    {"VenueZoneWithBlank",
     {},
     {{"NIMBREL_SERVER_VENUE_TIME_ZONE", "America/Sao Paulo"}},
     "NIMBREL_SERVER_VENUE_TIME_ZONE expects"},
    {"VenueZoneEmpty", {"--venue-time-zone="}, {}, "--venue-time-zone expects a time zone name"},
    {"BadEnvironmentValue", {}, {{"NIMBREL_SERVER_PORT", "x"}}, "NIMBREL_SERVER_PORT expects a whole number"},
};

class ConfigError : public testing::TestWithParam<ErrorCase> { };

TEST_P(ConfigError, IsReportedForPeople) {
    const auto& c = GetParam();
    auto result = parse(c.args, env_of(c.env));
    // If the input was accepted by mistake, the error is empty, the search finds nothing and the
    // case fails, so no separate check for an error is needed.
    EXPECT_NE(result.error.find(c.error_part), std::string::npos) << result.error;
}

INSTANTIATE_TEST_SUITE_P(Table, ConfigError, testing::ValuesIn(error_cases), [](const auto& info) { return info.param.name; });

// The word seed, placed before the options, selects the command; the options after it are read as
// usual. The word serve is refused as a stray argument in the table above, since serving is what
// happens without any word.
TEST(ConfigCommand, SeedSubcommandTakesOptions) {
    auto result = parse({"seed", "--data-dir", "/tmp/x"}, env_of({}));
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.command, Command::seed);
    EXPECT_EQ(result.config.data_dir, "/tmp/x");
}

// The help flag takes effect even after another valid option. The text is then checked against a
// sample of flags and variables, so a new option is covered only once it has been added to this
// list.
TEST(ConfigCommand, HelpListsEveryFlagWithItsVariable) {
    auto result = parse({"--port", "1", "--help"}, env_of({}));
    EXPECT_EQ(result.command, Command::help);
    const std::string text = usage();
    for (const char* part : {"--port VALUE", "NIMBREL_SERVER_PORT", "--header-timeout-ms", "--seed-demo", "--release-notes-pt",
                             "NIMBREL_SERVER_PUBLIC_URL", "--help"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}

struct OriginCase {
    std::string text;
    // Empty optional where the text is no origin, which includes the word null.
    std::optional<std::string> normalized;
};

// Scheme and host become lower case, and a single closing slash goes. A port is dropped only if it
// is the default of its own scheme: 443 goes from https but stays with http. It is compared as a
// number, so 0443 counts as 443. A path, a query, a user name, a missing scheme or a port above
// 65535 makes the text no origin.
const OriginCase origin_cases[] = {
    {"http://127.0.0.1:7777", "http://127.0.0.1:7777"},
    {"HTTPS://App.Example.COM", "https://app.example.com"},
    {"https://app.example.com:443", "https://app.example.com"},
    {"http://app.example.com:80/", "http://app.example.com"},
    {"http://app.example.com:443", "http://app.example.com:443"},
    {"https://app.example.com:0443", "https://app.example.com"},
    {"http://[::1]:7777", "http://[::1]:7777"},
    {"http://[::1]:80", "http://[::1]"},
    {"null", std::nullopt},
    {"", std::nullopt},
    {"app.example.com", std::nullopt},
    {"https://", std::nullopt},
    {"https://app.example.com/path", std::nullopt},
    {"https://app.example.com?x=1", std::nullopt},
    {"https://user@app.example.com", std::nullopt},
    {"https://app.example.com:", std::nullopt},
    {"https://app.example.com:99999", std::nullopt},
    {"https://app.example.com:8x", std::nullopt},
    {"https://[::1", std::nullopt},
    {"1http://app.example.com", std::nullopt},
};

TEST(WebOrigin, HasOneSpelling) {
    // A plain loop rather than a parameterised suite, because the cases have no names and their
    // texts could not serve as test names. A mismatch prints its text, and the loop goes on to the
    // next case.
    for (const auto& c : origin_cases) EXPECT_EQ(normalized_origin(c.text), c.normalized) << c.text;
}

}  // namespace
}  // namespace nimbrel::config
