/*
 * Turns text and times into the lines of a calendar document. Each property an IcsWriter is given
 * becomes one logical line, goes through fold_line and is appended to the writer's buffer; text()
 * differs from property() in that it escapes the value first, so a value already escaped would be
 * escaped twice there. The stamp functions work apart from the writer, and the two that read text
 * return empty text for input they cannot read.
 */
#include "calendar/ics.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace nimbrel::calendar {

namespace {

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bounds are tested before a character is read, so callers may ask about places past the end.
// number_at tests nothing and relies on this having held.
bool digits_at(std::string_view text, std::size_t from, std::size_t count) {
    if (from + count > text.size()) return false;
    for (std::size_t i = from; i < from + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

int number_at(std::string_view text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

}  // namespace

std::string escape_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\': out += "\\\\"; break;
            case ';': out += "\\;"; break;
            case ',': out += "\\,"; break;
            case '\n': out += "\\n"; break;
            // CR and LF together count as one break: the LF is skipped here, or "a\r\nb" would get
            // two.
            case '\r':
                out += "\\n";
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                break;
            case '\t': out += c; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) break;
                out += c;
        }
    }
    return out;
}

std::string fold_line(std::string_view line) {
    std::string out;
    out.reserve(line.size() + line.size() / 36 + 2);
    bool first = true;
    while (true) {
        // A continuation line's leading space counts against its 75 octets.
        const std::size_t room = first ? max_line_octets : max_line_octets - 1;
        if (line.size() <= room) {
            if (!first) out += ' ';
            out.append(line);
            out += "\r\n";
            return out;
        }
        // An ASCII line of 200 octets leaves as 75, 74 and 51 octets of content. The line is
        // longer than room here, so line[cut] exists, and cut stays at least 1, so each round
        // makes the rest shorter.
        std::size_t cut = room;
        // Back to the start of the UTF-8 sequence the cut would split; a
        // sequence is at most four octets, so text that is no UTF-8 is still
        // cut at most three octets early.
        for (std::size_t back = 0; back < 3 && cut > 1 && continuation_byte(line[cut]); ++back) --cut;
        if (!first) out += ' ';
        out.append(line.substr(0, cut));
        out += "\r\n";
        line.remove_prefix(cut);
        first = false;
    }
}

void IcsWriter::property(std::string_view name, std::string_view value) {
    std::string line;
    line.reserve(name.size() + 1 + value.size());
    line.append(name);
    line += ':';
    line.append(value);
    out_ += fold_line(line);
}

void IcsWriter::text(std::string_view name, std::string_view value) { property(name, escape_text(value)); }

std::string utc_stamp(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return std::string(text, n);
}

// No zone is converted: whatever follows the seconds is dropped and "Z" put on, so the text must
// already be in UTC.
std::string utc_stamp_of_iso(std::string_view iso) {
    // yyyy-MM-ddTHH:mm:ss, then anything (fractions, "Z")
    if (!digits_at(iso, 0, 4) || iso.size() < 19 || iso[4] != '-' || !digits_at(iso, 5, 2) || iso[7] != '-'
        || !digits_at(iso, 8, 2) || iso[10] != 'T' || !digits_at(iso, 11, 2) || iso[13] != ':' || !digits_at(iso, 14, 2)
        || iso[16] != ':' || !digits_at(iso, 17, 2))
        return {};
    std::string out;
    out.append(iso.substr(0, 4)).append(iso.substr(5, 2)).append(iso.substr(8, 2));
    out += 'T';
    out.append(iso.substr(11, 2)).append(iso.substr(14, 2)).append(iso.substr(17, 2));
    out += 'Z';
    return out;
}

std::string local_stamp(std::string_view day, int minute) {
    using namespace std::chrono;
    if (day.size() < 10 || !digits_at(day, 0, 4) || !digits_at(day, 5, 2) || !digits_at(day, 8, 2)) return {};
    const year_month_day date{year{number_at(day, 0, 4)}, month{static_cast<unsigned>(number_at(day, 5, 2))},
                              std::chrono::day{static_cast<unsigned>(number_at(day, 8, 2))}};
    // A day no calendar has, such as 30 February, must stop here, before sys_days turns it into
    // another date.
    if (!date.ok()) return {};
    // Rounds down for negative minutes too, so within stays 0 to 1439. Minute 1500 carries 1 day
    // and leaves 60, 01:00 the next day; minute -30 carries -1 and leaves 1410, 23:30 the day
    // before.
    const int carried = minute >= 0 ? minute / 1440 : -((-minute + 1439) / 1440);
    const int within = minute - carried * 1440;
    const year_month_day moved{sys_days{date} + days{carried}};
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d00", static_cast<int>(moved.year()),
                  static_cast<unsigned>(moved.month()), static_cast<unsigned>(moved.day()), within / 60, within % 60);
    return text;
}

}  // namespace nimbrel::calendar
