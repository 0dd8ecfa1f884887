/*
 * Finds a time zone by name and writes its present rules as a calendar's VTIMEZONE. load_zone
 * reads the zone's TZif file, tzif_footer steps over the two data blocks to the POSIX rule string
 * at the end, and parse_posix_rules turns that into ZoneRules. write_vtimezone writes one
 * component for a fixed offset or two for a zone with daylight time, with change_time giving the
 * dates. Changes listed in the file's data blocks are not used, so past years follow the footer's
 * rules as well. local_zone_name supplies a name when none is configured.
 */
#include "calendar/time_zone.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace nimbrel::calendar {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view rrule_weekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
// The first and last year a change listed year by year is written for.
constexpr int first_rule_year = 1970;
constexpr int last_listed_year = 2099;

// Reads a POSIX TZ string from left to right.
class PosixReader {
public:
    // Keeps a view, so the text must outlive the reader. Methods remove what they read from the
    // front, and one that returns nothing may have removed part of it already, so a caller has to
    // give up then.
    explicit PosixReader(std::string_view text) : rest_(text) { }

    bool done() const { return rest_.empty(); }
    bool take(char c) {
        if (rest_.empty() || rest_.front() != c) return false;
        rest_.remove_prefix(1);
        return true;
    }
    // "CET" (three letters or more) or "<-03>" (letters, digits, '+', '-').
    std::optional<std::string> name() {
        std::string out;
        // Angle brackets allow digits and signs in a name: "<-03>3" gives "-03" and leaves "3" for
        // the offset.
        if (take('<')) {
            while (!rest_.empty() && rest_.front() != '>') {
                const char c = rest_.front();
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-') return std::nullopt;
                out += c;
                rest_.remove_prefix(1);
            }
            if (!take('>') || out.size() < 3) return std::nullopt;
            return out;
        }
        while (!rest_.empty() && std::isalpha(static_cast<unsigned char>(rest_.front()))) {
            out += rest_.front();
            rest_.remove_prefix(1);
        }
        if (out.size() < 3) return std::nullopt;
        return out;
    }

    // [+-]hh[:mm[:ss]] as seconds, hours up to `max_hours`.
    std::optional<int> clock(int max_hours) {
        int sign = 1;
        if (take('-'))
            sign = -1;
        else
            take('+');
        const auto hours = number(3);
        if (!hours || *hours > max_hours) return std::nullopt;
        int seconds = *hours * 3600;
        if (take(':')) {
            const auto minutes = number(2);
            if (!minutes || *minutes > 59) return std::nullopt;
            seconds += *minutes * 60;
            if (take(':')) {
                const auto secs = number(2);
                if (!secs || *secs > 59) return std::nullopt;
                seconds += *secs;
            }
        }
        // The sign is applied to the whole sum at the end, so "-0:30" gives -1800 although its
        // hours are zero.
        return sign * seconds;
    }

    // Mm.w.d, Jn or n, then an optional /time.
    std::optional<ChangeRule> rule() {
        ChangeRule rule;
        if (take('M')) {
            const auto month = number(2);
            if (!month || *month < 1 || *month > 12 || !take('.')) return std::nullopt;
            const auto week = number(1);
            if (!week || *week < 1 || *week > 5 || !take('.')) return std::nullopt;
            const auto weekday = number(1);
            if (!weekday || *weekday > 6) return std::nullopt;
            rule.form = ChangeRule::Form::month_week_day;
            rule.month = *month;
            rule.week = *week;
            rule.weekday = *weekday;
        } else if (take('J')) {
            // This form counts days 1 to 365 and leaves 29 February out, while the bare number
            // below counts from 0 to 365 and includes it.
            const auto day = number(3);
            if (!day || *day < 1 || *day > 365) return std::nullopt;
            rule.form = ChangeRule::Form::julian;
            rule.day = *day;
        } else {
            const auto day = number(3);
            if (!day || *day > 365) return std::nullopt;
            rule.form = ChangeRule::Form::zero_based;
            rule.day = *day;
        }
        if (take('/')) {
            // The time may be negative or run past 24 hours, which moves the change to another
            // day; change_time adds it as it is and yearly_rule shifts the weekday to match.
            const auto at = clock(167);
            if (!at) return std::nullopt;
            rule.seconds = *at;
        }
        return rule;
    }

private:
    // Stops after max_digits and leaves further digits unread, so the month in "M123." fails at
    // the missing dot. With three digits at most, as the callers ask, the value cannot overflow.
    std::optional<int> number(std::size_t max_digits) {
        std::size_t n = 0;
        int value = 0;
        while (n < rest_.size() && n < max_digits && std::isdigit(static_cast<unsigned char>(rest_[n])))
            value = value * 10 + (rest_[n++] - '0');
        if (n == 0) return std::nullopt;
        rest_.remove_prefix(n);
        return value;
    }

    std::string_view rest_;
};

// The cast to unsigned char keeps bytes from 0x80 up from being widened as negative numbers. Four
// bytes must exist from the given place; tzif_block tests that before it calls.
std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The size of a TZif data block after its header at `at`; nothing when the
// header is not there. `time_size`: 4 for the version 1 block, 8 after it.
std::optional<std::size_t> tzif_block(std::string_view bytes, std::size_t at, std::size_t time_size) {
    constexpr std::size_t header_size = 44;
    if (bytes.size() < at + header_size || bytes.substr(at, 4) != "TZif") return std::nullopt;
    const std::size_t isut = big_endian(bytes, at + 20), isstd = big_endian(bytes, at + 24), leap = big_endian(bytes, at + 28),
                      times = big_endian(bytes, at + 32), types = big_endian(bytes, at + 36), chars = big_endian(bytes, at + 40);
    // A transition takes its time and one octet of type index, a local time type six octets, a
    // leap second its time and a four-octet correction. With one type, four name octets and the
    // other counts zero that is 44 + 6 + 4 = 54. The block may still end past the text, which
    // tzif_footer finds out.
    return header_size + times * (time_size + 1) + types * 6 + chars + leap * (time_size + 4) + isstd + isut;
}

std::int64_t days_from_epoch(int year, unsigned month, unsigned day) {
    using namespace std::chrono;
    return sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}}.time_since_epoch().count();
}

bool leap_year(int year) { return std::chrono::year{year}.is_leap(); }

// The fewest days the month has in any year.
int shortest_month(int month) {
    if (month == 2) return 28;
    return month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
}

int floor_days(int seconds) { return seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400); }

// "19700329T020000" of local seconds from 1970.
std::string local_text(std::int64_t local_seconds) {
    using namespace std::chrono;
    const std::int64_t day = local_seconds >= 0 ? local_seconds / 86400 : -((-local_seconds + 86399) / 86400);
    const std::int64_t within = local_seconds - day * 86400;
    const year_month_day date{sys_days{days{day}}};
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(within / 3600),
                  static_cast<int>(within / 60 % 60), static_cast<int>(within % 60));
    return text;
}

// The yearly rule of a change, when the RRULE forms can say it.
std::optional<std::string> yearly_rule(const ChangeRule& rule) {
    // The day-of-year forms name no weekday of a month, so they are left to the list of dates in
    // write_change.
    if (rule.form != ChangeRule::Form::month_week_day) return std::nullopt;
    const std::string month = "FREQ=YEARLY;BYMONTH=" + std::to_string(rule.month);
    const int shift = floor_days(rule.seconds);
    if (shift == 0)
        return month + ";BYDAY=" + (rule.week == 5 ? std::string("-1") : std::to_string(rule.week))
            + std::string(rrule_weekdays[rule.weekday]);
    // A change at 26:00 of the fourth Thursday is one on a Friday from the
    // 23rd to the 29th: the weekday and the days it may fall on, as long as
    // they stay in the month.
    int low = rule.week == 5 ? -7 : 7 * (rule.week - 1) + 1;
    int high = rule.week == 5 ? -1 : 7 * rule.week;
    // Fourth week: 22 to 28 moved by one day becomes 23 to 29. The last week is counted back from
    // the month's end, so moving it a day earlier turns -7 to -1 into -8 to -2.
    low += shift;
    high += shift;
    const bool inside
        = rule.week == 5 ? high <= -1 && low >= -shortest_month(rule.month) : low >= 1 && high <= shortest_month(rule.month);
    // BYMONTH ties the rule to one month, so days spilling over its end cannot be said. The fourth
    // week of February moved by one day reaches 29, past the 28 days of its shortest year, and
    // goes to the list.
    if (!inside) return std::nullopt;
    std::string days;
    for (int d = low; d <= high; ++d) days += (days.empty() ? "" : ",") + std::to_string(d);
    return month + ";BYDAY=" + std::string(rrule_weekdays[((rule.weekday + shift) % 7 + 7) % 7]) + ";BYMONTHDAY=" + days;
}

// One STANDARD or DAYLIGHT component: the change into `to`.
void write_change(IcsWriter& out, const ChangeRule& rule, int from_offset, int to_offset, const std::string& to_name) {
    // Chosen by the offsets and not by which rule it is, so a zone whose daylight time lies behind
    // its standard time still gets DAYLIGHT for the change that moves clocks forward.
    const std::string_view kind = to_offset > from_offset ? "DAYLIGHT" : "STANDARD";
    out.begin(kind);
    // Local time as it was before the change, which is how iCalendar reads DTSTART together with
    // TZOFFSETFROM.
    out.property("DTSTART", local_text(change_time(rule, first_rule_year)));
    out.property("TZOFFSETFROM", offset_text(from_offset));
    out.property("TZOFFSETTO", offset_text(to_offset));
    out.text("TZNAME", to_name);
    if (auto yearly = yearly_rule(rule)) {
        out.property("RRULE", *yearly);
    } else {
        std::string dates;
        for (int year = first_rule_year + 1; year <= last_listed_year; ++year)
            dates += (dates.empty() ? "" : ",") + local_text(change_time(rule, year));
        out.property("RDATE", dates);
    }
    out.end(kind);
}

// The name is tested before it is joined to the folder, and the error code turns a path that
// cannot be examined into a plain no instead of an exception.
bool has_zone(const fs::path& zoneinfo, const std::string& name) {
    std::error_code ec;
    return config::is_zone_name(name) && fs::is_regular_file(zoneinfo / name, ec);
}

std::string trimmed_line(const std::string& text) {
    const auto end = text.find_first_of("\r\n");
    std::string line = text.substr(0, end);
    const auto first = line.find_first_not_of(" \t");
    const auto last = line.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

std::optional<std::string> read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

std::optional<ZoneRules> parse_posix_rules(std::string_view text) {
    PosixReader reader(text);
    ZoneRules rules;
    auto standard = reader.name();
    if (!standard) return std::nullopt;
    const auto standard_west = reader.clock(24);
    if (!standard_west) return std::nullopt;
    rules.standard_name = std::move(*standard);
    // POSIX counts offsets west of Greenwich, ZoneRules east: "CET-1" reads as -3600 and is stored
    // as 3600.
    rules.standard_offset = -*standard_west;
    if (reader.done()) return rules;

    auto daylight = reader.name();
    if (!daylight) return std::nullopt;
    rules.has_daylight = true;
    rules.daylight_name = std::move(*daylight);
    // Without an offset of its own, daylight time is one hour ahead, so "CET-1CEST" gives 7200.
    rules.daylight_offset = rules.standard_offset + 3600;
    if (!reader.done() && !reader.take(',')) {
        const auto daylight_west = reader.clock(24);
        if (!daylight_west) return std::nullopt;
        rules.daylight_offset = -*daylight_west;
        if (!reader.done() && !reader.take(',')) return std::nullopt;
    }
    if (reader.done()) {
        // No rule given: the one glibc assumes, the United States' since 2007.
        rules.to_daylight = {ChangeRule::Form::month_week_day, 3, 2, 0, 0, 2 * 3600};
        rules.to_standard = {ChangeRule::Form::month_week_day, 11, 1, 0, 0, 2 * 3600};
        return rules;
    }
    auto start = reader.rule();
    if (!start || !reader.take(',')) return std::nullopt;
    auto end = reader.rule();
    if (!end || !reader.done()) return std::nullopt;
    rules.to_daylight = *start;
    rules.to_standard = *end;
    return rules;
}

std::optional<std::string> tzif_footer(std::string_view bytes) {
    // The version octet: a footer exists from version 2 on, after a second block with eight-octet
    // times.
    if (bytes.size() < 5 || bytes[4] < '2') return std::nullopt;
    const auto first = tzif_block(bytes, 0, 4);
    if (!first) return std::nullopt;
    const auto second = tzif_block(bytes, *first, 8);
    if (!second) return std::nullopt;
    const std::size_t at = *first + *second;
    // The footer stands between two line feeds, both required. An empty one is returned as empty
    // text, which parse_posix_rules then refuses.
    if (at >= bytes.size() || bytes[at] != '\n') return std::nullopt;
    const auto end = bytes.find('\n', at + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(bytes.substr(at + 1, end - at - 1));
}

std::int64_t change_time(const ChangeRule& rule, int year) {
    std::int64_t day = 0;
    switch (rule.form) {
        case ChangeRule::Form::month_week_day: {
            using namespace std::chrono;
            const auto month = static_cast<unsigned>(rule.month);
            const std::int64_t first = days_from_epoch(year, month, 1);
            const unsigned first_weekday = weekday{sys_days{days{first}}}.c_encoding();
            // October 2026 begins on a Thursday, so its last Sunday (weekday 0, week 5) comes out
            // as 1 + 3 + 28 = 32 and steps back a week to 25. Week 5 thus means the last one,
            // whether the month has four or five.
            int date = 1 + (rule.weekday - static_cast<int>(first_weekday) + 7) % 7 + 7 * (rule.week - 1);
            const int length = static_cast<int>(static_cast<unsigned>(
                year_month_day_last{std::chrono::year{year}, month_day_last{std::chrono::month{month}}}.day()));
            while (date > length) date -= 7;
            day = first + date - 1;
            break;
        }
        case ChangeRule::Form::julian:
            // Day 60 is 1 March in each year, so from there on a leap year needs one more day.
            day = days_from_epoch(year, 1, 1) + rule.day - 1 + (leap_year(year) && rule.day >= 60 ? 1 : 0);
            break;
        case ChangeRule::Form::zero_based: day = days_from_epoch(year, 1, 1) + rule.day; break;
    }
    return day * 86400 + rule.seconds;
}

fs::path zoneinfo_folder(const config::EnvLookup& env) {
    if (auto dir = env("TZDIR"); dir && !dir->empty()) return *dir;
    return "/usr/share/zoneinfo";
}

VenueZone load_zone(const std::string& name, const fs::path& zoneinfo) {
    if (!config::is_zone_name(name)) throw std::runtime_error("\"" + name + "\" is not a time zone name");
    const auto bytes = read_whole(zoneinfo / name);
    if (!bytes) {
        // UTC needs no file, so a system without zone files can still write a feed.
        if (name == "UTC" || name == "Etc/UTC") return {name, ZoneRules{"UTC", 0, false, {}, 0, {}, {}}};
        throw std::runtime_error("the time zone \"" + name + "\" is not known here: there is no file "
                                 + (zoneinfo / name).string());
    }
    const auto footer = tzif_footer(*bytes);
    if (!footer)
        throw std::runtime_error("the time zone file " + (zoneinfo / name).string()
                                 + " is not a TZif file of version 2 or later");
    auto rules = parse_posix_rules(*footer);
    if (!rules)
        throw std::runtime_error("the rules of the time zone \"" + name + "\" (\"" + *footer
                                 + "\") cannot be written in a calendar");
    return {name, std::move(*rules)};
}

std::string local_zone_name(const config::EnvLookup& env, const LocalZoneSources& sources) {
    // Sources are tried in turn, and one counts just when its name has a file in the zone folder;
    // otherwise the next is asked. A TZ holding a rule string such as "CET-1CEST" is normally
    // passed over this way.
    if (auto tz = env("TZ"); tz && !tz->empty()) {
        std::string name = tz->front() == ':' ? tz->substr(1) : *tz;
        if (has_zone(sources.zoneinfo, name)) return name;
    }
    if (auto text = read_whole(sources.timezone_file)) {
        const std::string name = trimmed_line(*text);
        if (has_zone(sources.zoneinfo, name)) return name;
    }
    std::error_code ec;
    if (fs::is_symlink(sources.localtime_link, ec)) {
        fs::path target = fs::read_symlink(sources.localtime_link, ec);
        if (!ec) {
            // A relative link counts from its own folder: in /etc,
            // "../usr/share/zoneinfo/Europe/Paris" becomes "/usr/share/zoneinfo/Europe/Paris", and
            // what follows the marker is the name.
            if (target.is_relative()) target = sources.localtime_link.parent_path() / target;
            std::string text = target.lexically_normal().generic_string();
            constexpr std::string_view marker = "zoneinfo/";
            if (const auto at = text.rfind(marker); at != std::string::npos) {
                std::string name = text.substr(at + marker.size());
                for (std::string_view variant : {"posix/", "right/"})
                    if (name.rfind(variant, 0) == 0) name.erase(0, variant.size());
                if (has_zone(sources.zoneinfo, name)) return name;
            }
        }
    }
    return "UTC";
}

std::string offset_text(int seconds) {
    const char sign = seconds < 0 ? '-' : '+';
    const int magnitude = seconds < 0 ? -seconds : seconds;
    char text[16];
    // Seconds are written just when the offset has some: -19800 gives "-0530", 1172 gives
    // "+001932".
    if (magnitude % 60 != 0)
        std::snprintf(text, sizeof text, "%c%02d%02d%02d", sign, magnitude / 3600, magnitude / 60 % 60, magnitude % 60);
    else
        std::snprintf(text, sizeof text, "%c%02d%02d", sign, magnitude / 3600, magnitude / 60 % 60);
    return text;
}

void write_vtimezone(IcsWriter& out, const VenueZone& zone) {
    const ZoneRules& rules = zone.rules;
    out.begin("VTIMEZONE");
    out.text("TZID", zone.name);
    if (!rules.has_daylight) {
        // Equal offsets on both sides say that nothing changes; the component is there because a
        // VTIMEZONE needs at least one.
        out.begin("STANDARD");
        out.property("DTSTART", local_text(days_from_epoch(first_rule_year, 1, 1) * 86400));
        out.property("TZOFFSETFROM", offset_text(rules.standard_offset));
        out.property("TZOFFSETTO", offset_text(rules.standard_offset));
        out.text("TZNAME", rules.standard_name);
        out.end("STANDARD");
    } else {
        // Each change starts from the offset the other one ends with, so the two offsets are
        // passed crosswise.
        write_change(out, rules.to_standard, rules.daylight_offset, rules.standard_offset, rules.standard_name);
        write_change(out, rules.to_daylight, rules.standard_offset, rules.daylight_offset, rules.daylight_name);
    }
    out.end("VTIMEZONE");
}

}  // namespace nimbrel::calendar
