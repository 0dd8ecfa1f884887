#pragma once

// The venue's time zone as the calendar feed writes it: the zone's current
// rules, read from the system's zone files (the POSIX TZ string at the end of
// a TZif file, which says how the zone changes its offset from its last
// listed change on), written as a VTIMEZONE.

#include "calendar/ics.h"
#include "config/config.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::calendar {

// When in a year a zone changes its offset.
struct ChangeRule {
    enum class Form {
        month_week_day,  // Mm.w.d
        julian,  // Jn: day 1..365 of the year, February 29 never counted
        zero_based,  // n: day 0..365 of the year, February 29 counted
    };
    Form form = Form::month_week_day;
    int month = 0;  // 1..12
    int week = 0;  // 1..5; 5 is the last such weekday of the month
    int weekday = 0;  // 0 Sunday .. 6 Saturday
    int day = 0;  // of the Julian forms
    // The local time of the change in the offset it ends, seconds from the
    // day's midnight; -167 h .. 167 h, so it may fall on another day.
    int seconds = 2 * 3600;
};

struct ZoneRules {
    std::string standard_name;  // "CET", "-03"
    int standard_offset = 0;  // seconds east of UTC
    bool has_daylight = false;
    std::string daylight_name;
    int daylight_offset = 0;
    ChangeRule to_daylight;
    ChangeRule to_standard;
};

// A POSIX TZ string as TZif files end with ("CET-1CEST,M3.5.0,M10.5.0/3",
// "<-03>3", "IST-1GMT0,M10.5.0,M3.5.0/1"); nothing when it is malformed.
std::optional<ZoneRules> parse_posix_rules(std::string_view text);

// The POSIX TZ string at the end of a TZif file of version 2 or later;
// nothing when the bytes are no such file.
std::optional<std::string> tzif_footer(std::string_view bytes);

// The local date-time of the change in `year`, as seconds from 1970-01-01
// 00:00 on the local clock.
std::int64_t change_time(const ChangeRule& rule, int year);

struct VenueZone {
    std::string name;  // the TZID, an IANA name
    ZoneRules rules;
};

// The zone folder: $TZDIR, else /usr/share/zoneinfo.
std::filesystem::path zoneinfo_folder(const config::EnvLookup& env);

// Reads the zone's rules from its file under `zoneinfo`. UTC is known without
// a file. Throws std::runtime_error with a message for the operator when the
// zone is unknown or its rules cannot be read.
VenueZone load_zone(const std::string& name, const std::filesystem::path& zoneinfo);

// Where the system says which zone it keeps.
struct LocalZoneSources {
    std::filesystem::path timezone_file = "/etc/timezone";
    std::filesystem::path localtime_link = "/etc/localtime";
    std::filesystem::path zoneinfo = "/usr/share/zoneinfo";
};

// The server's own zone: TZ when it names a zone (":Europe/Berlin" too), else
// the name in /etc/timezone, else the zone /etc/localtime links to; each only
// when the zone folder has that zone. "UTC" when none does.
std::string local_zone_name(const config::EnvLookup& env, const LocalZoneSources& sources);

// "+0100", "-0330", "+053028"
std::string offset_text(int seconds);

// BEGIN:VTIMEZONE … END:VTIMEZONE: one STANDARD for a zone without daylight
// saving time, else a STANDARD and a DAYLIGHT, each with its yearly rule
// (RRULE) from 1970 on. A change the rule forms cannot say (a weekday rule
// that moves into the next month) is listed year by year (RDATE) up to 2099.
// The component that moves to the larger offset is the DAYLIGHT one.
void write_vtimezone(IcsWriter& out, const VenueZone& zone);

}  // namespace nimbrel::calendar
