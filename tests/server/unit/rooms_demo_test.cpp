// The demo week of room bookings, planned for every day of the week and
// every hour a demo may start at: what the rooms screen shows first, so it
// must be busy today, consistent, and made only of requests the server
// itself would take.
#include "http/types.h"
#include "rooms/record.h"
#include "rooms/rooms.h"

#include <boost/json/object.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

namespace nimbrel {
namespace {

using DemoMoment = std::tuple<int, int>;  // today (0 Monday … 6 Sunday), minute of the day

// The week of Monday 2037-06-01.
std::string demo_day_text(int day) {
    using namespace std::chrono;
    const year_month_day ymd{sys_days{year{2037} / June / 1} + days(day)};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return text;
}

int minute_from(const std::string& time) { return rooms::minute_of(time).value_or(-1); }

class DemoRoomWeek : public testing::TestWithParam<DemoMoment> { };

TEST_P(DemoRoomWeek, IsBusyTodayAndMadeOfBookableRequests) {
    const auto [today, now] = GetParam();
    const auto week = rooms::demo_week(today, now);

    std::set<int> days;
    std::set<std::string_view> rooms_seen, statuses;
    // Approved spans per day and room.
    std::map<std::pair<int, std::string_view>, std::vector<std::pair<int, int>>> approved;
    std::map<std::string_view, std::size_t> pending_today;
    for (const auto& demo : week) {
        days.insert(demo.day);
        rooms_seen.insert(demo.room);
        statuses.insert(demo.status);
        // A request the server takes as it stands (the week seen from its Monday).
        boost::json::object body{{"room", demo.room},        {"date", demo_day_text(demo.day)}, {"startTime", demo.start_time},
                                 {"endTime", demo.end_time}, {"purpose", demo.purpose},         {"attendees", demo.attendees}};
        if (!demo.vertical.empty()) body["vertical"] = demo.vertical;
        try {
            rooms::parse_request(body, demo_day_text(0));
        } catch (const http::HttpError& e) {
            ADD_FAILURE() << demo.room << " on day " << demo.day << " at " << demo.start_time << ": " << e.what();
        }
        EXPECT_TRUE(rooms::is_status(demo.status)) << demo.status;
        EXPECT_EQ(demo.status == "REJECTED", !demo.reason.empty()) << demo.room << " " << demo.start_time;
        const std::set<std::string_view> demo_accounts = {"user", "multi", "manager", "admin"};
        EXPECT_TRUE(demo_accounts.count(demo.booker)) << demo.booker;
        // Nothing waits for a decision on a day that has passed.
        if (demo.day < today) EXPECT_NE(demo.status, "PENDING") << "day " << demo.day;
        if (demo.status == "APPROVED")
            approved[{demo.day, demo.room}].emplace_back(minute_from(demo.start_time), minute_from(demo.end_time));
        if (demo.day == today && demo.status == "PENDING") ++pending_today[demo.room];
    }
    EXPECT_EQ(days.size(), 7u);
    EXPECT_EQ(rooms_seen.size(), rooms::room_list().size());
    EXPECT_EQ(statuses.size(), std::size(rooms::statuses));

    // Approved bookings of one room never overlap.
    for (auto& [key, spans] : approved) {
        std::sort(spans.begin(), spans.end());
        for (std::size_t i = 1; i < spans.size(); ++i)
            EXPECT_LE(spans[i - 1].second, spans[i].first) << key.second << " on day " << key.first;
    }

    // Today: most rooms have approved and pending slots, one room is
    // approved for most of the day, and a booking runs now.
    std::size_t busy_rooms = 0;
    int longest_approved = 0;
    bool running_now = false;
    for (const auto& room : rooms::room_list()) {
        const auto found = approved.find({today, room.value});
        if (found == approved.end()) continue;
        int minutes = 0;
        for (const auto& [start, end] : found->second) {
            minutes += end - start;
            running_now = running_now || (start <= now && now < end);
        }
        longest_approved = std::max(longest_approved, minutes);
        if (pending_today[room.value] > 0) ++busy_rooms;
    }
    EXPECT_GE(busy_rooms, 5u);
    EXPECT_GE(longest_approved, 9 * 60);
    const bool open = now >= rooms::opening_minute && now < rooms::closing_minute;
    if (open) EXPECT_TRUE(running_now) << "nothing runs at minute " << now;
}

// Each hour at a quarter to, and the edges of the room day.
std::vector<int> demo_minutes() {
    std::vector<int> list = {0, 7 * 60 + 59, 8 * 60, 20 * 60 + 59, 21 * 60, 23 * 60 + 59};
    for (int hour = 0; hour < 24; ++hour) list.push_back(hour * 60 + 45);
    return list;
}

const char* const demo_weekdays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

INSTANTIATE_TEST_SUITE_P(EveryDayAndHour, DemoRoomWeek, testing::Combine(testing::Range(0, 7), testing::ValuesIn(demo_minutes())),
                         [](const auto& info) {
                             const int minute = std::get<1>(info.param);
                             char clock[8];
                             std::snprintf(clock, sizeof clock, "%02d%02d", minute / 60, minute % 60);
                             return std::string(demo_weekdays[std::get<0>(info.param)]) + "_" + clock;
                         });

}  // namespace
}  // namespace nimbrel
