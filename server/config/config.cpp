/*
 * Turns environment variables and command-line arguments into the server's Config, driven by one
 * table of options. Each table row pairs a flag name with a setter that checks the raw text and
 * writes the field, and the variable names, the flag lookup and the help text all derive from the
 * same rows. Parsing starts from the built-in defaults, applies the environment, then the
 * arguments in order, so a later source overwrites an earlier one. The first text a setter refuses
 * ends the parse with an error that names the variable or flag. The environment is reached through
 * a lookup function, so a caller can pass its own instead of the process's.
 */
#include "config/config.h"

#include "config/origin.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <map>
#include <sstream>

namespace nimbrel::config {
namespace {

constexpr std::string_view env_prefix = "NIMBREL_SERVER_";

// A list option may be given several times; its values add up (a flag still
// replaces what the environment said).
enum class Kind { text, number, boolean, list };

// A setter gets the raw text and returns an error text, or an empty one.
using Setter = std::function<std::string(Config&, const std::string&)>;

// One row of the table. The kind matters to the parser in two cases: a boolean flag may stand
// without a value, and a list flag gathers its repeats. Text and number are handled alike there,
// since the checking is the setter's work.
struct Option {
    std::string_view name;  // the flag without its leading "--"
    Kind kind;
    std::string_view help;
    // The setter knows neither flag nor variable, so its error text starts with a verb ("expects
    // ...") and the parser puts the name in front.
    Setter set;
};

// Derives the variable from the flag: "data-dir" becomes NIMBREL_SERVER_DATA_DIR. Renaming an
// option therefore renames its variable too.
std::string env_name(std::string_view flag) {
    std::string name(env_prefix);
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char c : flag) name += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Accepts decimal digits only, over the whole text. from_chars takes no leading space or plus
// sign, and no minus sign for an unsigned type; a value beyond 64 bits comes back as an error
// code, and "12x" fails because parsing stops before the end.
std::optional<std::uint64_t> to_number(const std::string& text) {
    std::uint64_t value = 0;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

// An empty text counts as true, so a variable that is set but empty switches its option on. The
// words are matched in lower case only: "TRUE" is refused.
std::optional<bool> to_bool(const std::string& text) {
    if (text.empty() || text == "1" || text == "true" || text == "yes" || text == "on") return true;
    if (text == "0" || text == "false" || text == "no" || text == "off") return false;
    return std::nullopt;
}

// Both bounds are inclusive. The maximum must fit the field's type T, because the range check is
// what keeps the narrowing cast below from changing the value.
template <typename T> Setter number(T Config::*field, std::uint64_t min, std::uint64_t max) {
    return [=](Config& c, const std::string& text) -> std::string {
        auto value = to_number(text);
        if (!value || *value < min || *value > max)
            return "expects a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", got \"" + text + "\"";
        c.*field = static_cast<T>(*value);
        return {};
    };
}

// Zero is refused, and the upper limit is one day: 24 * 3600 * 1000 = 86400000 ms.
Setter millis(std::chrono::milliseconds Config::*field) {
    return [=](Config& c, const std::string& text) -> std::string {
        auto value = to_number(text);
        if (!value || *value == 0 || *value > 24ull * 3600 * 1000)
            return "expects a time in milliseconds (1 to 86400000), got \"" + text + "\"";
        c.*field = std::chrono::milliseconds(*value);
        return {};
    };
}

// A whole or fractional number of `unit`s ("480", "0.05"), at most `max` units.
template <typename Unit> Setter duration(std::chrono::milliseconds Config::*field, double max) {
    return [=](Config& c, const std::string& text) -> std::string {
        const std::string error = "expects a positive number (at most " + std::to_string(static_cast<long>(max))
            + ", fractions allowed), got \"" + text + "\"";
        // Letting through digits and dots only rules out signs, exponents and words such as "inf"
        // or "nan", which from_chars would accept for a double. A second dot, as in "1.2.3",
        // passes here and is caught below because parsing stops short of the end.
        if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return error;
        double value = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc{} || ptr != text.data() + text.size() || !(value > 0) || value > max) return error;
        // Scales by the length of one unit in milliseconds: "1.5" hours gives 1.5 * 3600000 =
        // 5400000 ms.
        const double ms = value * std::chrono::duration_cast<std::chrono::milliseconds>(Unit(1)).count();
        // A positive input can still be under one millisecond: "0.00001" minutes is 0.6 ms. The
        // cast below would cut that to zero, so it is refused.
        if (ms < 1) return error;
        c.*field = std::chrono::milliseconds(static_cast<std::int64_t>(ms));
        return {};
    };
}

// Takes a function that returns a reference to the field rather than a member pointer, since a
// plain member pointer cannot reach into the nested version struct. Any text is accepted, an empty
// one included.
template <typename Field> Setter text(Field field) {
    return [=](Config& c, const std::string& value) -> std::string {
        field(c) = value;
        return {};
    };
}

template <typename Field> Setter boolean(Field field) {
    return [=](Config& c, const std::string& value) -> std::string {
        auto parsed = to_bool(value);
        if (!parsed) return "expects true or false, got \"" + value + "\"";
        field(c) = *parsed;
        return {};
    };
}

// Web origins separated by commas, each stored in its normalized form.
Setter origins(std::vector<std::string> Config::*field) {
    // The list is built locally and moved into the field only after each item has passed, so a
    // refused origin leaves the field as it was. The new list replaces the old one; a text with no
    // items, such as "" or ",", leaves it empty.
    return [=](Config& c, const std::string& text) -> std::string {
        std::vector<std::string> list;
        std::string_view rest = text;
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            std::string_view item = rest.substr(0, comma);
            // Without a further comma, substr above has taken all that was left, and the empty
            // view ends the loop.
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
            while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
            // Skipping empty items lets a trailing or doubled comma pass.
            if (item.empty()) continue;
            auto origin = normalized_origin(item);
            if (!origin) return "expects origins such as https://app.example.com, got \"" + std::string(item) + "\"";
            list.push_back(std::move(*origin));
        }
        c.*field = std::move(list);
        return {};
    };
}

// Checks only the spelling of the name, not whether such a zone exists. An empty text is refused,
// so a variable that is set but empty is an error here.
Setter zone_name(std::string Config::*field) {
    return [=](Config& c, const std::string& text) -> std::string {
        if (!is_zone_name(text)) return "expects a time zone name such as America/Sao_Paulo, got \"" + text + "\"";
        c.*field = text;
        return {};
    };
}

// A new option needs only a row here to be read from the environment, accepted as a flag and
// listed in the help. Row order is the order of the help text and of the environment checks.
const std::vector<Option>& options() {
    // Built once, on the first call, and never changed afterwards, so the pointers that
    // find_option hands out stay valid until the program ends. NIMBREL_VERSION has to be a string
    // literal, as the help texts join it to their neighbours.
    static const std::vector<Option> table = {
        {"address", Kind::text, "address to listen on (default 127.0.0.1)",
         text([](Config& c) -> std::string& { return c.address; })},
        {"port", Kind::number, "port to listen on; 0 picks a free one (default 7777)", number(&Config::port, 0, 65535)},
        {"data-dir", Kind::text, "folder of the database (default $XDG_DATA_HOME/nimbrel-server)",
         text([](Config& c) -> std::string& { return c.data_dir; })},
        {"environment", Kind::text, "name reported by GET /version (default development)",
         text([](Config& c) -> std::string& { return c.environment; })},
        {"threads", Kind::number, "I/O threads (default 2)", number(&Config::threads, 1, 256)},
        {"header-timeout-ms", Kind::number, "time allowed for a request's headers (default 15000)",
         millis(&Config::header_timeout)},
        {"idle-timeout-ms", Kind::number, "time an idle keep-alive connection stays open (default 60000)",
         millis(&Config::idle_timeout)},
        {"body-timeout-ms", Kind::number, "time allowed for a request's body and the response (default 30000)",
         millis(&Config::body_timeout)},
        {"max-body-bytes", Kind::number, "default request body limit (default 1048576)",
         number(&Config::max_body_bytes, 0, std::numeric_limits<std::uint32_t>::max())},
        {"ws-max-queued", Kind::number, "messages queued for one WebSocket before it is dropped (default 256)",
         number(&Config::ws_max_queued_messages, 1, 1000000)},
        {"seed-demo", Kind::boolean, "migrate and add the demo data before listening",
         boolean([](Config& c) -> bool& { return c.seed_demo; })},
        {"session-idle-minutes", Kind::number, "minutes a session may stay unused (default 480)",
         duration<std::chrono::minutes>(&Config::session_idle, 525600)},
        {"session-max-hours", Kind::number, "hours a session lasts at most after sign-in (default 168)",
         duration<std::chrono::hours>(&Config::session_max, 8760)},
        {"initial-password", Kind::text, "password of new and reset accounts (default Lumo@507)",
         text([](Config& c) -> std::string& { return c.initial_password; })},
        {"password-threads", Kind::number, "threads that hash and check passwords (default 2)",
         number(&Config::password_threads, 1, 64)},
        {"secure-cookies", Kind::boolean, "mark the session cookie Secure (when a TLS front end serves us)",
         boolean([](Config& c) -> bool& { return c.secure_cookies; })},
        {"sign-in-failures-per-name", Kind::number,
         "failed sign-ins of one account name within the window before it must wait (default 5)",
         number(&Config::sign_in_failures_per_name, 1, 1000000)},
        {"sign-in-failures-per-address", Kind::number,
         "failed sign-ins from one client address within the window before it must wait (default 20)",
         number(&Config::sign_in_failures_per_address, 1, 1000000)},
        {"sign-in-window-minutes", Kind::number, "minutes over which failed sign-ins count (default 15)",
         duration<std::chrono::minutes>(&Config::sign_in_window, 1440)},
        {"web-app-origin", Kind::list,
         "origin of the web app, whose pages may open the ticket channel with the session cookie; repeat it or "
         "separate origins with commas (default http://127.0.0.1:7777)",
         origins(&Config::web_app_origins)},
        {"venue-time-zone", Kind::text,
         "time zone of the venue's times in the calendar feed, such as America/Sao_Paulo (default: the server's own, "
         "from TZ, /etc/timezone or /etc/localtime, else UTC)",
         zone_name(&Config::venue_time_zone)},
        {"venue-address", Kind::text, "the venue's address, the location of the calendar feed's events",
         text([](Config& c) -> std::string& { return c.venue_address; })},
        {"current-version", Kind::text, "newest client version (default " NIMBREL_VERSION ")",
         text([](Config& c) -> std::string& { return c.version.version; })},
        {"min-version", Kind::text, "oldest supported client version (default " NIMBREL_VERSION ")",
         text([](Config& c) -> std::string& { return c.version.min_version; })},
        {"force-update", Kind::boolean, "ask clients to update even when they are current",
         boolean([](Config& c) -> bool& { return c.version.force_update; })},
        {"critical", Kind::boolean, "the update prompt cannot be dismissed",
         boolean([](Config& c) -> bool& { return c.version.critical; })},
        {"public-url", Kind::text, "base of the download addresses (default http://ADDRESS:PORT)",
         text([](Config& c) -> std::string& { return c.version.public_url; })},
        {"release-notes-en", Kind::text, "release notes in English",
         text([](Config& c) -> std::string& { return c.version.release_notes_en; })},
        {"release-notes-pt", Kind::text, "release notes in Brazilian Portuguese",
         text([](Config& c) -> std::string& { return c.version.release_notes_pt; })},
    };
    return table;
}

// Expects the name without its dashes and matches it exactly; abbreviations are not recognized.
// Returns null for an unknown name.
const Option* find_option(std::string_view name) {
    for (const auto& option : options())
        if (option.name == name) return &option;
    return nullptr;
}

// Sets the values that are filled in here rather than by Config itself; the remaining fields keep
// what Config's own construction gives them.
Config defaults() {
    Config c;
    c.version.version = NIMBREL_VERSION;
    c.version.min_version = NIMBREL_VERSION;
    c.version.release_notes_en = "Bug fixes and performance improvements.";
    c.version.release_notes_pt = "Correções de erros e melhorias de desempenho.";
    return c;
}

}  // namespace

EnvLookup process_environment() {
    // Keeps an unset variable (nothing) apart from one set to an empty text, which the setters do
    // get to see. The value is copied because a later change to the environment may invalidate the
    // pointer from getenv.
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

// An empty XDG_DATA_HOME or HOME counts as unset. With neither, the result is relative to the
// working directory: ./.local/share/nimbrel-server.
std::string default_data_dir(const EnvLookup& env) {
    if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty()) return *xdg + "/nimbrel-server";
    auto home = env("HOME");
    return (home && !home->empty() ? *home : std::string(".")) + "/.local/share/nimbrel-server";
}

// Reports problems through the result's error text. On an error the config may already hold the
// values read before it, so callers must look at the error before using it.
ParseResult parse(const std::vector<std::string>& args, const EnvLookup& env) {
    ParseResult result;
    result.config = defaults();

    // The environment goes first so that flags can overwrite it. Each variable is checked here on
    // its own, so a malformed one ends the parse even when a flag would have replaced it.
    for (const auto& option : options()) {
        auto value = env(env_name(option.name));
        if (!value) continue;
        if (auto error = option.set(result.config, *value); !error.empty()) {
            result.error = env_name(option.name) + " " + error;
            return result;
        }
    }

    // Filled from flags only. The first use of a list flag thus replaces the environment's value,
    // and later uses extend the flags' own text.
    std::map<std::string, std::string> lists;  // the values of list flags so far
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            result.command = Command::help;
            return result;
        }
        // The word counts as a command only in first place; after an option it is reported as an
        // unexpected argument.
        if (i == 0 && arg == "seed") {
            result.command = Command::seed;
            continue;
        }
        if (arg.rfind("--", 0) != 0) {
            result.error = "unexpected argument \"" + arg + "\" (see --help)";
            return result;
        }
        std::string name = arg.substr(2);
        std::optional<std::string> value;
        // Splits at the first "=", so a value may contain more of them. The value is copied out
        // before the name is cut short.
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const Option* option = find_option(name);
        if (!option) {
            result.error = "unknown option --" + name + " (see --help)";
            return result;
        }
        if (!value) {
            // A bare boolean flag never takes the next argument, so switching one off needs the
            // "=" form, as in --secure-cookies=false.
            if (option->kind == Kind::boolean) {
                value = "true";
            } else if (i + 1 < args.size()) {
                // Takes the next argument as it stands, even when it starts with "--", and moves
                // the index past it so that it is not read as an option.
                value = args[++i];
            } else {
                result.error = "--" + name + " needs a value";
                return result;
            }
        }
        if (option->kind == Kind::list) {
            auto [list, first] = lists.try_emplace(name, *value);
            // Hands the setter the whole joined text again, because a setter replaces the field:
            // after "a" and then "b" it gets "a,b".
            if (!first) value = list->second += "," + *value;
        }
        if (auto error = option->set(result.config, *value); !error.empty()) {
            result.error = "--" + name + " " + error;
            return result;
        }
    }

    // Runs after both sources, so an empty data-dir from either one also selects the default
    // folder.
    if (result.config.data_dir.empty()) result.config.data_dir = default_data_dir(env);
    return result;
}

// The character set has no dot, so a name cannot contain "..", and with the leading slash refused
// it stays a relative path. Signs and digits are allowed for names such as Etc/GMT+3.
bool is_zone_name(std::string_view text) {
    if (text.empty() || text.size() > 64 || text.front() == '/' || text.back() == '/'
        || text.find("//") != std::string_view::npos)
        return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '_' && c != '-' && c != '+') return false;
    return true;
}

// Built from the option table, so the names shown are the ones the parser accepts.
std::string usage() {
    std::ostringstream out;
    out << "Usage: nimbrel-server [seed] [options]\n\n"
           "  seed                        migrate the database, add the demo data and exit\n\n"
           "Options (each also read from the environment variable shown; a flag wins):\n";
    for (const auto& option : options()) {
        std::string flag = "--" + std::string(option.name);
        if (option.kind != Kind::boolean) flag += " VALUE";
        out << "  " << flag;
        // Pads the flag column to 28 characters: "--port VALUE" has 12 and gets 16 spaces. A flag
        // that fills the column or overruns it gets one space; without that case the unsigned
        // subtraction would wrap round to a huge count.
        out << std::string(flag.size() < 28 ? 28 - flag.size() : 1, ' ') << option.help << "  [" << env_name(option.name)
            << "]\n";
    }
    out << "  --help                      show this text\n";
    return out.str();
}

}  // namespace nimbrel::config
