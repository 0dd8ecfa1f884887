// Pieces of the calendar feed that need no server: iCalendar text (escaping,
// folding, date-times), the POSIX rules of time zones and their VTIMEZONE,
// reading zone files, finding the server's own zone, and the feed address.
#include "calendar/calendar.h"
#include "calendar/ics.h"
#include "calendar/time_zone.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>

namespace nimbrel::calendar {
namespace {

namespace fs = std::filesystem;

// ---- TEXT values ---------------------------------------------------------------

struct EscapeCase {
    // Becomes the last part of the test's name through the lambda given to the suite, so gtest
    // needs it unique within the table, not empty and without blanks or punctuation.
    std::string name;
    std::string text;
    std::string escaped;
};

// CRLF, a lone CR and a lone LF each become one \n, so "one\r\ntwo" gives a single escaped break
// while three line feeds in a row give three. A backslash that stands before an n in the input is
// doubled, which keeps it apart from a real break. The control characters are joined from separate
// literals because a hex escape takes in all hex digits that follow: "\x01b" would be one
// character, not \x01 and then b.
const EscapeCase escape_cases[] = {
    {"Plain", "Sprint review", "Sprint review"},
    {"Comma", "Lima, Ode", "Lima\\, Ode"},
    {"Semicolon", "Room 3; floor 14", "Room 3\\; floor 14"},
    {"Backslash", "C:\\share", "C:\\\\share"},
    {"BackslashBeforeN", "\\n is no line break", "\\\\n is no line break"},
    {"LineFeed", "Visit type\nAttendees", "Visit type\\nAttendees"},
    {"CrLf", "one\r\ntwo", "one\\ntwo"},
    {"LoneCr", "one\rtwo", "one\\ntwo"},
    {"EmptyLines", "a\n\n\nb", "a\\n\\n\\nb"},
    {"ColonAndQuotesStay", "Note: \"bring ID\"", "Note: \"bring ID\""},
    {"TabStays", "a\tb", "a\tb"},
    {"OtherControlsLeftOut", std::string("a\x01") + "b\x1f" + "c\x7f", "abc"},
    {"Utf8Stays", "Nações Unidas; 14º andar", "Nações Unidas\\; 14º andar"},
    {"Everything", "a\\b;c,d\ne", "a\\\\b\\;c\\,d\\ne"},
    {"Empty", "", ""},
};

class IcsText : public testing::TestWithParam<EscapeCase> { };

TEST_P(IcsText, IsEscaped) { EXPECT_EQ(escape_text(GetParam().text), GetParam().escaped); }

INSTANTIATE_TEST_SUITE_P(Table, IcsText, testing::ValuesIn(escape_cases), [](const auto& info) { return info.param.name; });

// ---- folding ----------------------------------------------------------------------

std::string repeated(std::string_view piece, std::size_t times) {
    // The count is of pieces, not octets: repeated("ã", 37) is 74 octets long, since ã takes two
    // in UTF-8.
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

struct FoldCase {
    std::string name;
    std::string line;
    std::vector<std::string> physical;  // the lines without their CRLF
};

// A first line has room for 75 octets, a continuation for its leading blank and 74 more, so 200
// letters split as 75, 74 and 51. A character that does not fit whole moves to the next line.
// Thirty-seven ã make 74 octets and one more would make 76, so the line ends one octet short; a
// continuation with 37 of them is exactly full at 1 + 74. Eighteen four-octet characters make 72
// octets, and a nineteenth would make 76.
const FoldCase fold_cases[] = {
    {"Short", "SUMMARY:Visit", {"SUMMARY:Visit"}},
    {"Empty", "", {""}},
    {"Exactly75", repeated("a", 75), {repeated("a", 75)}},
    {"Of76", repeated("a", 76), {repeated("a", 75), " a"}},
    {"LongAscii", repeated("a", 200), {repeated("a", 75), " " + repeated("a", 74), " " + repeated("a", 51)}},
    {"ContinuationHolds74", repeated("a", 75 + 74), {repeated("a", 75), " " + repeated("a", 74)}},
    {"TwoOctetsAcrossTheFold", repeated("a", 74) + "é" + "b", {repeated("a", 74), " éb"}},
    {"TwoOctetsEndingAtTheFold", repeated("a", 73) + "é" + "b", {repeated("a", 73) + "é", " b"}},
    {"ThreeOctetsAcrossTheFold", repeated("a", 73) + "€" + "b", {repeated("a", 73), " €b"}},
    {"ThreeOctetsStartingAtTheFold", repeated("a", 74) + "€", {repeated("a", 74), " €"}},
    {"FourOctetsAcrossTheFold", repeated("a", 72) + "😀" + "b", {repeated("a", 72), " 😀b"}},
    {"FourOctetsEndingAtTheFold", repeated("a", 71) + "😀", {repeated("a", 71) + "😀"}},
    {"AcrossTheSecondFold",
     repeated("a", 75) + repeated("b", 73) + "ç" + "c",
     {repeated("a", 75), " " + repeated("b", 73), " çc"}},
    {"OnlyTwoOctetCharacters", repeated("ã", 100), {repeated("ã", 37), " " + repeated("ã", 37), " " + repeated("ã", 26)}},
    {"OnlyFourOctetCharacters", repeated("😀", 40), {repeated("😀", 18), " " + repeated("😀", 18), " " + repeated("😀", 4)}},
};

// Steps from lead octet to lead octet and checks that the right number of continuation octets
// follows. That is enough to notice a character cut by a fold: its first part lacks octets at the
// end of one line, and its rest starts the next line with no lead octet. Empty text counts as
// whole.
bool utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead octet give the length: 110xxxxx (6 after the shift) means two
        // octets, 1110xxxx (14) three, 11110xxx (30) four. A continuation octet such as 0x80
        // matches none of these and yields 0.
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        // Both tests are needed before going on: a length of 0 would leave i where it is and loop
        // for ever, and a character that runs past the end would make the loop below read outside
        // the view.
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

class IcsFold : public testing::TestWithParam<FoldCase> { };

// Checks the folded text twice: against the table, then by properties that hold for any input, so
// a wrong entry in the table cannot hide a line that is too long or a split character.
TEST_P(IcsFold, KeepsLinesTo75OctetsWithoutSplittingCharacters) {
    const auto& c = GetParam();
    const std::string folded = fold_line(c.line);
    std::string expected;
    // The last line gets its CRLF as well, so the empty content line is expected as a bare "\r\n"
    // and not as an empty string.
    for (const auto& line : c.physical) expected += line + "\r\n";
    EXPECT_EQ(folded, expected);

    // Whatever the expectation says: every physical line is whole UTF-8 of
    // at most 75 octets, and unfolding gives the line back.
    std::string unfolded;
    std::size_t from = 0;
    while (from < folded.size()) {
        const auto end = folded.find("\r\n", from);
        // Has to end the test rather than only report: with npos, the step at the end of the loop
        // would wrap from round to 1, and the loop would never finish.
        ASSERT_NE(end, std::string::npos);
        const std::string_view line(folded.data() + from, end - from);
        EXPECT_LE(line.size(), max_line_octets);
        EXPECT_TRUE(utf8(line)) << line;
        // Only continuation lines lose their first octet, the blank that folding put in; the first
        // line starts at offset 0 and is taken whole. The check below makes sure that the octet
        // dropped here really was a blank, since substr alone would also drop a letter.
        unfolded += from == 0 ? line : line.substr(1);
        if (from > 0) {
            EXPECT_EQ(line.front(), ' ');
        }
        from = end + 2;
    }
    EXPECT_EQ(unfolded, c.line);
}

INSTANTIATE_TEST_SUITE_P(Table, IcsFold, testing::ValuesIn(fold_cases), [](const auto& info) { return info.param.name; });

// The first physical line is exactly 75 octets, counting the property name, the three added
// backslashes and two octets each for ç, õ, º and ã. The writer therefore has to escape first and
// fold afterwards; measuring the line before the backslashes are in would put the break elsewhere.
TEST(IcsFold, WriterFoldsWholeContentLinesWithEscapedText) {
    IcsWriter out;
    out.text("LOCATION", "Avenida das Nações Unidas 12901, Torre Norte, 14º andar, São Paulo - SP");
    out.property("SEQUENCE", "3");
    EXPECT_EQ(out.str(),
              "LOCATION:Avenida das Nações Unidas 12901\\, Torre Norte\\, 14º andar\\, Sã\r\n"
              " o Paulo - SP\r\n"
              "SEQUENCE:3\r\n");
}

// ---- date-times -----------------------------------------------------------------

struct StampCase {
    std::string name;
    // Holds the result of a call made in the table itself, so functions with different parameters
    // can share one test. The calls run while the table is initialised, before the tests start,
    // and an exception from one of them would end the whole program instead of failing a case.
    std::string made;
    // Empty where the input is no valid date or date-time.
    std::string expected;
};

// Local stamps carry no Z, UTC stamps do, and fractions of a second are dropped. The minutes of a
// local stamp count from the start of the day and may pass its end: 25 * 60 + 30 is 1530, one day
// of 1440 and 90 minutes, so 1 June becomes 01:30 on 2 June. The same carry crosses a year's end
// and reaches 29 February in the leap year 2036. A day that does not exist, 30 February, gives
// empty text instead of rolling into March.
const StampCase stamp_cases[] = {
    {"IsoWithMilliseconds", utc_stamp_of_iso("2024-05-01T09:30:00.000Z"), "20240501T093000Z"},
    {"IsoWithoutFraction", utc_stamp_of_iso("2024-05-01T09:30:07Z"), "20240501T093007Z"},
    {"IsoDayOnly", utc_stamp_of_iso("2024-05-01"), ""},
    {"IsoGarbage", utc_stamp_of_iso("yesterday at noon, UTC"), ""},
    {"LocalMorning", local_stamp("2037-06-01", 10 * 60), "20370601T100000"},
    {"LocalMidnight", local_stamp("2037-06-01", 0), "20370601T000000"},
    {"LocalIntoTheNextDay", local_stamp("2037-06-01", 25 * 60 + 30), "20370602T013000"},
    {"LocalIntoTheNextYear", local_stamp("2037-12-31", 24 * 60 + 90), "20380101T013000"},
    {"LocalIntoALeapDay", local_stamp("2036-02-28", 24 * 60), "20360229T000000"},
    {"LocalImpossibleDay", local_stamp("2037-02-30", 600), ""},
    {"UtcNow",
     utc_stamp(std::chrono::sys_days{std::chrono::year{2037} / 6 / 1} + std::chrono::hours(12) + std::chrono::seconds(5)),
     "20370601T120005Z"},
};

class IcsStamps : public testing::TestWithParam<StampCase> { };

TEST_P(IcsStamps, AreWrittenInTheirForm) { EXPECT_EQ(GetParam().made, GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Table, IcsStamps, testing::ValuesIn(stamp_cases), [](const auto& info) { return info.param.name; });

// ---- POSIX rules ---------------------------------------------------------------

std::string rule_text(const ChangeRule& rule) {
    // Gives a rule a compact form for comparison, with the time of day in seconds after the @:
    // M3.5.0@7200 is the last Sunday of March at 02:00.
    std::string text;
    switch (rule.form) {
        case ChangeRule::Form::month_week_day:
            text = "M" + std::to_string(rule.month) + "." + std::to_string(rule.week) + "." + std::to_string(rule.weekday);
            break;
        case ChangeRule::Form::julian: text = "J" + std::to_string(rule.day); break;
        // POSIX writes this form as a bare number; the n keeps it distinct from the J form, so a
        // day read under the wrong form fails the comparison even when the number agrees.
        case ChangeRule::Form::zero_based: text = "n" + std::to_string(rule.day); break;
    }
    // Printed as plain seconds because the time may lie outside the day: /26 shows as 93600 and
    // /-1 as -3600.
    return text + "@" + std::to_string(rule.seconds);
}

// Turns a parse result into one line, a refusal included, so that a single string comparison
// covers the names, the offsets and both rules. Offsets are seconds east of UTC, the opposite sign
// of the POSIX text: CET-1 is 3600 and EST5 is -18000.
std::string described(const std::optional<ZoneRules>& rules) {
    if (!rules) return "invalid";
    std::string text = rules->standard_name + " " + std::to_string(rules->standard_offset);
    // Stops before the daylight fields, so their contents are not compared for a zone without
    // daylight saving time.
    if (!rules->has_daylight) return text;
    return text + " " + rules->daylight_name + " " + std::to_string(rules->daylight_offset) + " " + rule_text(rules->to_daylight)
        + " " + rule_text(rules->to_standard);
}

struct PosixCase {
    std::string name;
    std::string text;
    std::string expected;
};

// Left-out parts take defaults: a change without a time happens at 02:00 (7200), a daylight name
// without an offset is one hour ahead of standard time (AEST 36000, AEDT 39600), and EST5EDT
// without rules gets the same two rules as the United States case. Daylight time may also lie
// behind standard time, as in IST-1GMT0. Times may be negative or pass 24 hours, but 168 hours is
// refused. 3:45:30 is 10800 + 2700 + 30 = 13530 seconds.
const PosixCase posix_cases[] = {
    {"CentralEurope", "CET-1CEST,M3.5.0,M10.5.0/3", "CET 3600 CEST 7200 M3.5.0@7200 M10.5.0@10800"},
    {"NoDaylightQuotedName", "<-03>3", "-03 -10800"},
    {"Utc", "UTC0", "UTC 0"},
    {"UnitedStates", "EST5EDT,M3.2.0,M11.1.0", "EST -18000 EDT -14400 M3.2.0@7200 M11.1.0@7200"},
    {"DaylightWithoutRules", "EST5EDT", "EST -18000 EDT -14400 M3.2.0@7200 M11.1.0@7200"},
    {"SouthernHemisphere", "AEST-10AEDT,M10.1.0,M4.1.0/3", "AEST 36000 AEDT 39600 M10.1.0@7200 M4.1.0@10800"},
    {"NegativeDaylight", "IST-1GMT0,M10.5.0,M3.5.0/1", "IST 3600 GMT 0 M10.5.0@7200 M3.5.0@3600"},
    {"MinutesAndSeconds", "<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45:30", "+1245 45900 +1345 49500 M9.5.0@9900 M4.1.0@13530"},
    {"HalfHourWest", "NST3:30NDT,M3.2.0,M11.1.0", "NST -12600 NDT -9000 M3.2.0@7200 M11.1.0@7200"},
    {"HoursBeyondTheDay", "IST-2IDT,M3.4.4/26,M10.5.0", "IST 7200 IDT 10800 M3.4.4@93600 M10.5.0@7200"},
    {"NegativeHours", "<-02>2<-01>,M3.5.0/-1,M10.5.0/0", "-02 -7200 -01 -3600 M3.5.0@-3600 M10.5.0@0"},
    {"JulianForms", "AAA3BBB,J60/0,300", "AAA -10800 BBB -7200 J60@0 n300@7200"},
    {"ExplicitDaylightOffset", "<+00>0<+02>-2,M3.5.0/1,M10.5.0/3", "+00 0 +02 7200 M3.5.0@3600 M10.5.0@10800"},
    {"Empty", "", "invalid"},
    {"NameTooShort", "C-1", "invalid"},
    {"NoOffset", "CET", "invalid"},
    {"OneRule", "CET-1CEST,M3.5.0", "invalid"},
    {"MonthThirteen", "CET-1CEST,M13.5.0,M10.5.0", "invalid"},
    {"WeekSix", "CET-1CEST,M3.6.0,M10.5.0", "invalid"},
    {"WeekdaySeven", "CET-1CEST,M3.5.7,M10.5.0", "invalid"},
    {"Hours168", "CET-1CEST,M3.5.0,M10.5.0/168", "invalid"},
    {"OffsetBeyondADay", "CET-25", "invalid"},
    {"TrailingText", "CET-1CEST,M3.5.0,M10.5.0/3x", "invalid"},
    {"JulianDayZero", "AAA3BBB,J0,J300", "invalid"},
    {"UnclosedQuotedName", "<-03", "invalid"},
};

class PosixRules : public testing::TestWithParam<PosixCase> { };

TEST_P(PosixRules, AreRead) { EXPECT_EQ(described(parse_posix_rules(GetParam().text)), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Table, PosixRules, testing::ValuesIn(posix_cases), [](const auto& info) { return info.param.name; });

// Local seconds from 1970 of a day and a clock time.
std::int64_t at(int y, unsigned m, unsigned d, int hour, int minute = 0) {
    using namespace std::chrono;
    // Treats the date and clock time as if they were UTC and applies no offset, because
    // change_time gives local seconds too. For example, at(1970, 1, 2, 1) is 86400 + 3600 = 90000.
    return sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count() * 86400 + hour * 3600 + minute * 60;
}

struct ChangeCase {
    std::string name;
    std::string posix;
    int year;
    // This value and the next are read on the clock in force until the change: Berlin goes forward
    // at 02:00 standard time and back at 03:00 summer time.
    std::int64_t to_daylight;
    std::int64_t to_standard;
};

// Week 5 means the last such weekday, even in a February with only four Sundays. Hours are added
// to the rule's day and can leave it: the fourth Thursday of March 2037 is the 26th, and 26 hours
// later it is 02:00 on Friday the 27th; one hour before Sunday 29 March it is 23:00 on the 28th.
// J60 is 1 March in leap years too, whereas the zero-based 59 counts 29 February and falls on that
// day in 2036. In Sydney the return to standard time comes first in the calendar year.
const ChangeCase change_cases[] = {
    {"Berlin", "CET-1CEST,M3.5.0,M10.5.0/3", 2037, at(2037, 3, 29, 2), at(2037, 10, 25, 3)},
    {"NewYork", "EST5EDT,M3.2.0,M11.1.0", 2037, at(2037, 3, 8, 2), at(2037, 11, 1, 2)},
    {"SydneyStartsInOctober", "AEST-10AEDT,M10.1.0,M4.1.0/3", 2037, at(2037, 10, 4, 2), at(2037, 4, 5, 3)},
    {"JerusalemFridayBeforeLastSunday", "IST-2IDT,M3.4.4/26,M10.5.0", 2037, at(2037, 3, 27, 2), at(2037, 10, 25, 2)},
    {"CairoMidnightAfterLastThursdayInNovember", "EET-2EEST,M4.5.5/0,M10.5.4/24", 2030, at(2030, 4, 26, 0), at(2030, 11, 1, 0)},
    {"NuukSaturdayEvening", "<-02>2<-01>,M3.5.0/-1,M10.5.0/0", 2037, at(2037, 3, 28, 23), at(2037, 10, 25, 0)},
    {"LastSundayInFourWeekFebruary", "AAA3BBB,M2.5.0,M11.1.0", 2026, at(2026, 2, 22, 2), at(2026, 11, 1, 2)},
    {"JulianSkipsLeapDay", "AAA3BBB,J60/0,J300", 2036, at(2036, 3, 1, 0), at(2036, 10, 27, 2)},
    {"ZeroBasedCountsLeapDay", "AAA3BBB,59/0,300", 2036, at(2036, 2, 29, 0), at(2036, 10, 27, 2)},
};

class ChangeTimes : public testing::TestWithParam<ChangeCase> { };

TEST_P(ChangeTimes, FallOnTheRulesDay) {
    const auto& c = GetParam();
    const auto rules = parse_posix_rules(c.posix);
    // Must stop the test on failure, since the lines below read through the optional and need both
    // change rules.
    ASSERT_TRUE(rules && rules->has_daylight);
    EXPECT_EQ(change_time(rules->to_daylight, c.year), c.to_daylight);
    EXPECT_EQ(change_time(rules->to_standard, c.year), c.to_standard);
}

INSTANTIATE_TEST_SUITE_P(Table, ChangeTimes, testing::ValuesIn(change_cases), [](const auto& info) { return info.param.name; });

// ---- VTIMEZONE -------------------------------------------------------------------

struct VTimezoneCase {
    std::string name;
    std::string zone;
    std::string posix;
    std::vector<std::string> lines;  // the VTIMEZONE, line by line
};

// The half with the larger offset is called DAYLIGHT, so for Dublin IST is DAYLIGHT although the
// POSIX text has it as standard time; the zone's own standard half still comes first. DTSTART is
// the change in 1970, in the local time before it. A change that leaves its rule's day needs a
// range of month days: a fourth Thursday falls on the 22nd to 28th, so the day after is a Friday
// from the 23rd to 29th; a last Sunday is day -7 to -1, so the Saturday before is day -8 to -2.
const VTimezoneCase vtimezone_cases[] = {
    {"FixedOffset",
     "America/Sao_Paulo",
     "<-03>3",
     {"BEGIN:VTIMEZONE", "TZID:America/Sao_Paulo", "BEGIN:STANDARD", "DTSTART:19700101T000000", "TZOFFSETFROM:-0300",
      "TZOFFSETTO:-0300", "TZNAME:-03", "END:STANDARD", "END:VTIMEZONE"}},
    {"CentralEurope",
     "Europe/Berlin",
     "CET-1CEST,M3.5.0,M10.5.0/3",
     {"BEGIN:VTIMEZONE", "TZID:Europe/Berlin", "BEGIN:STANDARD", "DTSTART:19701025T030000", "TZOFFSETFROM:+0200",
      "TZOFFSETTO:+0100", "TZNAME:CET", "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU", "END:STANDARD", "BEGIN:DAYLIGHT",
      "DTSTART:19700329T020000", "TZOFFSETFROM:+0100", "TZOFFSETTO:+0200", "TZNAME:CEST",
      "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", "END:DAYLIGHT", "END:VTIMEZONE"}},
    {"WinterIsTheDaylightRuleOfTheZone",
     "Europe/Dublin",
     "IST-1GMT0,M10.5.0,M3.5.0/1",
     {"BEGIN:VTIMEZONE", "TZID:Europe/Dublin", "BEGIN:DAYLIGHT", "DTSTART:19700329T010000", "TZOFFSETFROM:+0000",
      "TZOFFSETTO:+0100", "TZNAME:IST", "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", "END:DAYLIGHT", "BEGIN:STANDARD",
      "DTSTART:19701025T020000", "TZOFFSETFROM:+0100", "TZOFFSETTO:+0000", "TZNAME:GMT",
      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU", "END:STANDARD", "END:VTIMEZONE"}},
    {"ChangeOnTheDayAfterAWeekday",
     "Asia/Jerusalem",
     "IST-2IDT,M3.4.4/26,M10.5.0",
     {"BEGIN:VTIMEZONE", "TZID:Asia/Jerusalem", "BEGIN:STANDARD", "DTSTART:19701025T020000", "TZOFFSETFROM:+0300",
      "TZOFFSETTO:+0200", "TZNAME:IST", "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU", "END:STANDARD", "BEGIN:DAYLIGHT",
      "DTSTART:19700327T020000", "TZOFFSETFROM:+0200", "TZOFFSETTO:+0300", "TZNAME:IDT",
      "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=FR;BYMONTHDAY=23,24,25,26,27,28,29", "END:DAYLIGHT", "END:VTIMEZONE"}},
    {"ChangeOnTheDayBeforeTheLastSunday",
     "America/Nuuk",
     "<-02>2<-01>,M3.5.0/-1,M10.5.0/0",
     {"BEGIN:VTIMEZONE", "TZID:America/Nuuk", "BEGIN:STANDARD", "DTSTART:19701025T000000", "TZOFFSETFROM:-0100",
      "TZOFFSETTO:-0200", "TZNAME:-02", "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU", "END:STANDARD", "BEGIN:DAYLIGHT",
      "DTSTART:19700328T230000", "TZOFFSETFROM:-0200", "TZOFFSETTO:-0100", "TZNAME:-01",
      "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=SA;BYMONTHDAY=-8,-7,-6,-5,-4,-3,-2", "END:DAYLIGHT", "END:VTIMEZONE"}},
};

// Undoes the folding, so that expectations can be written as whole content lines without regard to
// where a long one was broken.
std::vector<std::string> unfolded_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const auto end = text.find("\r\n", from);
        // Text after the last CRLF is left out of the result, so a final line without its line end
        // shows up as a missing line in the comparison.
        if (end == std::string::npos) break;
        std::string line = text.substr(from, end - from);
        // A leading blank marks a continuation, which is joined to the line before it without that
        // blank. The check for an earlier line keeps back() from being called on an empty vector;
        // a blank at the very start of the text stays in a line of its own.
        if (!line.empty() && line.front() == ' ' && !lines.empty())
            lines.back() += line.substr(1);
        else
            lines.push_back(std::move(line));
        from = end + 2;
    }
    return lines;
}

class VTimezoneText : public testing::TestWithParam<VTimezoneCase> { };

TEST_P(VTimezoneText, HoldsTheZonesYearlyRules) {
    const auto& c = GetParam();
    const auto rules = parse_posix_rules(c.posix);
    // The rules are dereferenced below, so a text that does not parse has to end the test here.
    ASSERT_TRUE(rules);
    IcsWriter out;
    write_vtimezone(out, {c.zone, *rules});
    EXPECT_EQ(unfolded_lines(out.str()), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Table, VTimezoneText, testing::ValuesIn(vtimezone_cases),
                         [](const auto& info) { return info.param.name; });

// Covers the form used when a change can fall in either of two months: an RDATE that names the
// date of each year after the first, in place of an RRULE.
TEST(VTimezoneText, ListsYearByYearAChangeThatMovesIntoTheNextMonth) {
    // Cairo leaves daylight saving time at the midnight after the last
    // Thursday of October, which in 2030 is 1 November: no yearly rule says so.
    const auto rules = parse_posix_rules("EET-2EEST,M4.5.5/0,M10.5.4/24");
    ASSERT_TRUE(rules);
    IcsWriter out;
    write_vtimezone(out, {"Africa/Cairo", *rules});
    const auto lines = unfolded_lines(out.str());
    const auto standard = std::find(lines.begin(), lines.end(), "BEGIN:STANDARD");
    ASSERT_NE(standard, lines.end());
    // The indexes count from BEGIN:STANDARD: 1 is DTSTART, 5 is RDATE and 6 the END line, with the
    // two offsets and the name between. A property added to the component or moved within it
    // shifts them. The last Thursday of October 1970 is the 29th, and its 24:00 is the 30th at
    // 00:00.
    EXPECT_EQ(standard[1], "DTSTART:19701030T000000");
    const std::string rdate = standard[5];
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The list begins with 1971 because DTSTART already stands for 1970.
    EXPECT_EQ(rdate.rfind("RDATE:19711029T000000,", 0), 0u) << rdate;
    // The commas on both sides make sure that a complete entry is found. In 2030 the last Thursday
    // is 31 October, so the change moves to 1 November; a year later it is back in October.
    EXPECT_NE(rdate.find(",20301101T000000,"), std::string::npos);
    EXPECT_NE(rdate.find(",20311031T000000,"), std::string::npos);
    // What remains from the match to the end is as long as the match itself, so 2099 is the last
    // year in the list.
    EXPECT_EQ(rdate.size() - rdate.find(",20991030T000000"), std::string(",20991030T000000").size());
    EXPECT_EQ(standard[6], "END:STANDARD");
    // The daylight half is a plain yearly rule.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "RRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=-1FR"), lines.end());
}

// ---- zone files ---------------------------------------------------------------

std::string big_endian32(std::uint32_t value) {
    std::string out(4, '\0');
    // Fills from the last octet to the first, taking the lowest eight bits each time; 4 becomes 00
    // 00 00 04.
    for (int i = 3; i >= 0; --i, value >>= 8) out[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
    return out;
}

// A TZif file with one change and one type; its data holds a line feed, as
// real ones do.
std::string tzif(char version, const std::string& footer) {
    // Builds a header of 44 octets: the magic, the version, 15 reserved octets and six counts,
    // here one change, one type and four octets of names. The same header serves both data blocks,
    // although a change takes four octets in the first and eight in the second.
    const auto header = [&] {
        return std::string("TZif") + version + std::string(15, '\0') + big_endian32(0) + big_endian32(0) + big_endian32(0)
            + big_endian32(1) + big_endian32(1) + big_endian32(4);
    };
    // Six octets describe the type: the offset 0x0e10, which is 3600 seconds, no daylight flag and
    // name index 0; the name and its NUL follow. The explicit length is needed because a literal
    // would otherwise end at its first zero octet.
    const std::string type = std::string("\x00\x00\x0e\x10\x00\x00", 6) + "CET" + std::string(1, '\0');
    // The first block is 44 + 4 + 1 + 10 = 59 octets long, so the second header starts at offset
    // 59. The second block takes 63 more, and the footer stands between two line feeds after it.
    // The changes consist of 0x0a octets, so a reader that looked for the first line feed, instead
    // of working out the sizes from the counts, would stop inside the data.
    return header() + std::string("\x0a\x0a\x0a\x0a", 4) + std::string(1, '\0') + type + header()
        + std::string("\x00\x00\x00\x00\x0a\x0a\x0a\x0a", 8) + std::string(1, '\0') + type + "\n" + footer + "\n";
}

struct TzifCase {
    std::string name;
    std::string bytes;
    // An empty string is a footer that is there but says nothing; nullopt means that no footer
    // could be read.
    std::optional<std::string> footer;
};

// The version-one bytes still contain a second block and a footer, so the version octet alone must
// make the reader refuse them. Cutting three octets leaves "CET" without its closing line feed,
// cutting at 60 leaves one octet of the second header, and the replacement at 59 overwrites that
// header's magic.
const TzifCase tzif_cases[] = {
    {"VersionTwo", tzif('2', "CET-1CEST,M3.5.0,M10.5.0/3"), "CET-1CEST,M3.5.0,M10.5.0/3"},
    {"VersionFour", tzif('4', "<-03>3"), "<-03>3"},
    {"EmptyFooter", tzif('2', ""), ""},
    {"VersionOneHasNoFooter", tzif('\0', "CET-1"), std::nullopt},
    {"CutBeforeTheFooterEnds", tzif('2', "CET-1").substr(0, tzif('2', "CET-1").size() - 3), std::nullopt},
    {"CutInTheData", tzif('2', "CET-1").substr(0, 60), std::nullopt},
    {"NoSecondHeader", tzif('2', "CET-1").replace(59, 4, "XXXX"), std::nullopt},
    {"NotTzif", "CET-1CEST,M3.5.0,M10.5.0/3\n", std::nullopt},
    {"Nothing", "", std::nullopt},
};

class TzifFooter : public testing::TestWithParam<TzifCase> { };

TEST_P(TzifFooter, IsReadAfterTheData) { EXPECT_EQ(tzif_footer(GetParam().bytes), GetParam().footer); }

INSTANTIATE_TEST_SUITE_P(Table, TzifFooter, testing::ValuesIn(tzif_cases), [](const auto& info) { return info.param.name; });

void write_file(const fs::path& path, const std::string& bytes) {
    // An output stream creates no folders, and zone names such as Europe/Berlin need one.
    fs::create_directories(path.parent_path());
    // Binary mode keeps line feeds and zero octets as they are on any platform. The stream is a
    // temporary, so the file is flushed and closed by the time the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Loads zones from a folder of its own, so the result does not depend on the zones installed on
// the machine.
TEST(ZoneFiles, AreLoadedByNameOrRefusedForTheOperator) {
    test::TempDir dir;
    write_file(dir.path() / "Europe/Berlin", tzif('2', "CET-1CEST,M3.5.0,M10.5.0/3"));
    // The file itself is well formed, but its footer has one change rule where two are needed; the
    // refusal therefore comes from reading the rules and not from reading the file.
    write_file(dir.path() / "Broken/Rules", tzif('2', "CET-1CEST,M3.5.0"));
    write_file(dir.path() / "Old/One", tzif('\0', ""));

    const VenueZone berlin = load_zone("Europe/Berlin", dir.path());
    EXPECT_EQ(berlin.name, "Europe/Berlin");
    EXPECT_EQ(described(berlin.rules), "CET 3600 CEST 7200 M3.5.0@7200 M10.5.0@10800");
    // UTC needs no file.
    EXPECT_EQ(described(load_zone("UTC", dir.path()).rules), "UTC 0");

    // Each name fails at a different step, and the message tells which. The name that climbs out
    // with ".." must be refused for its form, not reported as a zone that was not found.
    const std::map<std::string, std::string> refusals = {
        {"Mars/Olympus", "is not known here"},
        {"Broken/Rules", "cannot be written in a calendar"},
        {"Old/One", "is not a TZif file of version 2 or later"},
        {"../Europe/Berlin", "is not a time zone name"},
    };
    for (const auto& [name, message] : refusals) {
        try {
            load_zone(name, dir.path());
            // Reached only if nothing was thrown; it records the failure and lets the remaining
            // names be tried.
            ADD_FAILURE() << name << " was loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// ---- the server's own zone --------------------------------------------------

struct LocalZoneCase {
    std::string name;
    std::optional<std::string> tz;  // the TZ variable
    std::optional<std::string> timezone_file;  // /etc/timezone's text
    std::optional<std::string> link;  // where /etc/localtime links to; "{root}" is the test's folder
    // UTC where none of the sources names a zone that exists in the folder.
    std::string expected;
};

// The sources are tried in order: TZ, the text file, the link, then UTC. One that is empty,
// unknown or no zone name is passed over, so TZ with POSIX rules falls through to the file. From
// the file only the first line counts, without the blanks around it. A link gives the part of its
// target after zoneinfo/, less a leading posix/.
const LocalZoneCase local_zone_cases[] = {
    {"TzName", "Europe/Lisbon", "America/Sao_Paulo\n", std::nullopt, "Europe/Lisbon"},
    {"TzWithColon", ":Europe/Lisbon", std::nullopt, std::nullopt, "Europe/Lisbon"},
    {"TzAsPosixRulesIsSkipped", "CET-1CEST,M3.5.0,M10.5.0/3", "America/Sao_Paulo\n", std::nullopt, "America/Sao_Paulo"},
    {"TzOfAnUnknownZoneIsSkipped", "Mars/Olympus", std::nullopt, "{root}/zoneinfo/Etc/UTC", "Etc/UTC"},
    {"EmptyTzIsSkipped", "", "America/Sao_Paulo", std::nullopt, "America/Sao_Paulo"},
    {"TimezoneFileTrimmed", std::nullopt, "  America/Sao_Paulo \r\nmore\n", std::nullopt, "America/Sao_Paulo"},
    {"TimezoneFileOutsideTheFolder", std::nullopt, "../../etc/passwd\n", std::nullopt, "UTC"},
    {"TimezoneFileBeforeTheLink", std::nullopt, "Europe/Lisbon\n", "{root}/zoneinfo/America/Sao_Paulo", "Europe/Lisbon"},
    {"AbsoluteLink", std::nullopt, std::nullopt, "{root}/zoneinfo/Europe/Lisbon", "Europe/Lisbon"},
    {"RelativeLink", std::nullopt, std::nullopt, "../zoneinfo/America/Sao_Paulo", "America/Sao_Paulo"},
    {"LinkIntoThePosixTree", std::nullopt, std::nullopt, "{root}/zoneinfo/posix/America/Sao_Paulo", "America/Sao_Paulo"},
    {"LinkToAZoneNotInTheFolder", std::nullopt, std::nullopt, "/opt/zoneinfo/Asia/Unknown", "UTC"},
    {"Nothing", std::nullopt, std::nullopt, std::nullopt, "UTC"},
};

class LocalZone : public testing::TestWithParam<LocalZoneCase> { };

TEST_P(LocalZone, IsFoundWhereTheSystemKeepsIt) {
    const auto& c = GetParam();
    test::TempDir root;
    // Only names are compared in this test, so the zones can share one content. The copy under
    // posix/ exists so that the link into that tree has a real target.
    for (const char* zone : {"Europe/Lisbon", "America/Sao_Paulo", "Etc/UTC", "posix/America/Sao_Paulo"})
        write_file(root.path() / "zoneinfo" / zone, tzif('2', "UTC0"));
    // Made before the sources are set up because creating a symbolic link does not create its
    // parent folder.
    fs::create_directories(root.path() / "etc");
    LocalZoneSources sources{root.path() / "etc/timezone", root.path() / "etc/localtime", root.path() / "zoneinfo"};
    if (c.timezone_file) write_file(sources.timezone_file, *c.timezone_file);
    if (c.link) {
        std::string target = *c.link;
        // The 6 is the length of "{root}". Other targets stay as written, and a relative one is
        // resolved from the link's own folder, etc, so "../zoneinfo" leads to the folder filled
        // above.
        if (target.rfind("{root}", 0) == 0) target = root.str() + target.substr(6);
        // The target need not exist for the link to be made, which allows the case that points
        // outside the test's folder.
        fs::create_symlink(target, sources.localtime_link);
    } else {
        // A copy rather than a link says nothing of the zone's name.
        write_file(sources.localtime_link, tzif('2', "WET0WEST,M3.5.0/1,M10.5.0"));
    }
    // Answers for TZ alone, so the variables of the process that runs the tests have no effect.
    // The case is captured by reference, which is fine because the lookup is used only inside this
    // test.
    const config::EnvLookup env
        = [&c](const std::string& name) -> std::optional<std::string> { return name == "TZ" ? c.tz : std::nullopt; };
    EXPECT_EQ(local_zone_name(env, sources), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, LocalZone, testing::ValuesIn(local_zone_cases), [](const auto& info) { return info.param.name; });

// ---- the feed's address ------------------------------------------------------

struct FeedUrlCase {
    std::string name;
    std::string scheme;
    std::string host;
    std::string expected;  // empty: refused
};

// An accepted host is a name, an IPv4 address or an IPv6 address in brackets, with an optional
// numeric port, and it is copied into the address unchanged. Anything that could end the host part
// or start a new line is refused: a slash, an @, a blank or a line break. A colon must be followed
// by a port, and six digits are too many for one.
const FeedUrlCase feed_url_cases[] = {
    {"LoopbackWithPort", "http", "127.0.0.1:7777", "http://127.0.0.1:7777/api/calendar/feed.ics?token=T0k-en_"},
    {"NameWithoutPort", "https", "calendar.example.com", "https://calendar.example.com/api/calendar/feed.ics?token=T0k-en_"},
    {"Ipv6WithPort", "http", "[::1]:8080", "http://[::1]:8080/api/calendar/feed.ics?token=T0k-en_"},
    {"Ipv6WithoutPort", "http", "[fe80::1]", "http://[fe80::1]/api/calendar/feed.ics?token=T0k-en_"},
    {"Empty", "http", "", ""},
    {"WithPath", "http", "evil.example/x?", ""},
    {"WithUser", "http", "user@evil.example", ""},
    {"WithBlank", "http", "a b", ""},
    {"PortNotANumber", "http", "host:http", ""},
    {"PortTooLong", "http", "host:123456", ""},
    {"EmptyPort", "http", "host:", ""},
    {"TwoPorts", "http", "host:1:2", ""},
    {"UnclosedIpv6", "http", "[::1", ""},
    {"LineBreak", "http", "host\r\nX-Evil: 1", ""},
};

class FeedUrl : public testing::TestWithParam<FeedUrlCase> { };

TEST_P(FeedUrl, IsMadeFromAHostOnly) {
    const auto& c = GetParam();
    // The token contains - and _, which have to appear in the query as they are, without
    // percent-encoding.
    EXPECT_EQ(feed_url(c.scheme, c.host, "T0k-en_"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FeedUrl, testing::ValuesIn(feed_url_cases), [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace nimbrel::calendar
