// Demo room bookings: the current week, Monday to Sunday, with a busy today.
#include "accounts/users.h"
#include "bookings/slots.h"
#include "rooms/record.h"
#include "rooms/rooms.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace nimbrel::rooms {

namespace {

// Key of the server_meta row that says the week is already in. With a different key the marker
// would not be found, and the step would insert the whole week a second time.
constexpr std::string_view room_demo_key = "demo_room_bookings_seeded";

// Today's bookings per room: the Conference Room approved from 08:00 to
// 19:00 in a row, the other rooms a few approved and pending slots each, and
// one rejected and one cancelled request.
struct DaySlot {
    // Times must be zero-padded "HH:mm": demo_week turns them into minutes with minute_of, where
    // any other form would count as minute 0.
    std::string_view room, start, end, status;
};

// seed_room_bookings stores these rows without calling parse_request or approved_overlap, so the
// table itself must keep approved slots of one room apart. Requests in other states may overlap:
// the rejected 10:00 to 11:00 lies inside the approved 09:30 to 11:00, and two pending Agile Space
// slots share 14:30 to 15:30.
constexpr DaySlot busy_day[] = {
    {"CONFERENCE_ROOM", "08:00", "09:30", "APPROVED"}, {"CONFERENCE_ROOM", "09:30", "11:00", "APPROVED"},
    {"CONFERENCE_ROOM", "10:00", "11:00", "REJECTED"}, {"CONFERENCE_ROOM", "11:00", "12:30", "APPROVED"},
    {"CONFERENCE_ROOM", "12:30", "14:30", "APPROVED"}, {"CONFERENCE_ROOM", "14:30", "16:00", "APPROVED"},
    {"CONFERENCE_ROOM", "16:00", "17:30", "APPROVED"}, {"CONFERENCE_ROOM", "17:30", "19:00", "APPROVED"},
    {"CONFERENCE_ROOM", "19:00", "20:30", "PENDING"},  {"THINKING_SPACE", "09:00", "11:00", "APPROVED"},
    {"THINKING_SPACE", "11:00", "12:00", "PENDING"},   {"THINKING_SPACE", "13:00", "15:00", "APPROVED"},
    {"THINKING_SPACE", "15:30", "17:00", "PENDING"},   {"AGILE_SPACE", "08:30", "09:00", "APPROVED"},
    {"AGILE_SPACE", "10:00", "12:00", "APPROVED"},     {"AGILE_SPACE", "14:00", "15:30", "PENDING"},
    {"AGILE_SPACE", "14:30", "15:30", "PENDING"},      {"AGILE_SPACE", "16:00", "17:00", "APPROVED"},
    {"PODCAST_ROOM", "10:00", "11:30", "APPROVED"},    {"PODCAST_ROOM", "15:00", "16:00", "PENDING"},
    {"PODCAST_ROOM", "17:00", "18:00", "CANCELLED"},   {"IMMERSIVE_ROOM", "09:00", "10:30", "APPROVED"},
    {"IMMERSIVE_ROOM", "11:00", "12:00", "PENDING"},   {"IMMERSIVE_ROOM", "14:00", "16:00", "APPROVED"},
    {"GREEN_ROOM", "12:00", "13:00", "APPROVED"},      {"GREEN_ROOM", "16:00", "17:30", "PENDING"},
    {"PHONE_BOOTH_1", "09:00", "09:30", "APPROVED"},   {"PHONE_BOOTH_1", "11:30", "12:00", "APPROVED"},
    {"PHONE_BOOTH_1", "15:00", "15:30", "PENDING"},    {"PHONE_BOOTH_2", "10:00", "10:30", "PENDING"},
    {"PHONE_BOOTH_2", "14:00", "14:45", "APPROVED"},
};

// The room that gets the booking running at the current hour.
constexpr std::string_view now_room = "GREEN_ROOM";

// The other days: one of three shapes per room and day, none overlapping
// itself.
struct Span {
    std::string_view start, end;
};
// Each shape lists its spans in time order, which matters at weekends: demo_week then takes only
// the first one.
constexpr Span shape_a[] = {{"09:00", "10:30"}, {"14:00", "15:00"}};
constexpr Span shape_b[] = {{"10:00", "12:00"}, {"16:30", "18:00"}};
constexpr Span shape_c[] = {{"08:30", "09:30"}, {"13:00", "14:30"}, {"15:00", "16:00"}};

// Days before today hold decided bookings; later days mostly requests.
constexpr std::string_view past_statuses[] = {"APPROVED", "APPROVED", "REJECTED", "APPROVED", "CANCELLED"};
// Picked by a counter modulo the length, so order and repeats set the mix: two in six are pending.
// Today never draws from here, as busy_day names its own statuses.
constexpr std::string_view later_statuses[] = {"PENDING", "APPROVED", "APPROVED", "PENDING", "REJECTED", "CANCELLED"};

// Looked up with find_user_by_email when seeding; bookings of a name without an account are left
// out. "user" stands twice and so gets two of every five running numbers.
constexpr std::string_view bookers[] = {"user", "multi", "user", "manager", "admin"};
constexpr std::string_view meeting_purposes[]
    = {"Sprint planning", "Design review",    "Client workshop",  "Team retrospective", "Interview panel",
       "Vendor demo",     "Training session", "Project kick-off", "Quarterly review",   "Product walkthrough"};
constexpr std::string_view call_purposes[] = {"Client call", "Interview", "Focus time", "Remote stand-up"};
constexpr std::string_view studio_purposes[] = {"Podcast recording", "Voice-over session", "Customer story interview"};
constexpr std::string_view video_purposes[] = {"Video recording", "Live stream", "Speaker preparation"};
// The same values as vertical_names in record.cpp. Seeding does not check them against that list,
// so a change there has to be repeated here.
constexpr std::string_view demo_verticals[]
    = {"BFSI", "RETAIL_CPG", "LIFE_SCIENCES_HEALTHCARE", "MANUFACTURING",   "HI_TECH",
       "CMT",  "ERU",        "TRAVEL_HOSPITALITY",       "PUBLIC_SERVICES", "BUSINESS_SERVICES"};
constexpr std::string_view rejection_reasons[]
    = {"The room is reserved for a client visit at that time.", "Please book a smaller room for this group.",
       "The room is closed for maintenance that afternoon."};

// The running number wraps around the list that suits the room, so any n is valid. A room not
// named here gets a meeting purpose. The returned view points at a literal and never dangles.
std::string_view purpose_for(std::string_view room, std::size_t n) {
    if (room == "PHONE_BOOTH_1" || room == "PHONE_BOOTH_2") return call_purposes[n % std::size(call_purposes)];
    if (room == "PODCAST_ROOM") return studio_purposes[n % std::size(studio_purposes)];
    if (room == "GREEN_ROOM") return video_purposes[n % std::size(video_purposes)];
    return meeting_purposes[n % std::size(meeting_purposes)];
}

// Filled in from a running number, so the week reads varied but stays the
// same for the same day and hour.
DemoRoomBooking planned(int day, std::string_view room, std::string start, std::string end, std::string_view status,
                        std::size_t n) {
    const Room* known = find_room(room);
    const std::int64_t capacity = known ? known->capacity : 1;
    // Gives 2 up to the full capacity: for 10 places and n = 20, 2 + 20 % 9 = 4. A room for one
    // person is handled apart, since capacity - 1 would be a division by zero; an unknown room is
    // treated the same way.
    const std::int64_t attendees = capacity == 1 ? 1 : 2 + static_cast<std::int64_t>(n) % (capacity - 1);
    return {day,
            room,
            std::move(start),
            std::move(end),
            status,
            attendees,
            purpose_for(room, n),
            n % 3 == 0 ? std::string_view() : demo_verticals[n % std::size(demo_verticals)],
            bookers[n % std::size(bookers)],
            status == "REJECTED" ? rejection_reasons[n % std::size(rejection_reasons)] : std::string_view()};
}

// "HH:mm" of a minute of the day.
std::string hh_mm(int minute) {
    // Adding 100 and cutting off the first digit keeps the leading zero: minute 545 gives 109 and
    // 105, hence "09:05".
    const std::string text = std::to_string(100 + minute / 60).substr(1) + ":" + std::to_string(100 + minute % 60).substr(1);
    return text;
}

// Adds the planned week once and returns a line saying what happened. The marker row decides, not
// the contents of room_bookings, so demo bookings deleted later do not come back while the marker
// stands.
std::string seed_room_bookings(db::Connection& connection) {
    {
        db::Statement marker(connection, "SELECT 1 FROM server_meta WHERE key = ?1");
        marker.bind(1, room_demo_key);
        if (marker.step()) return "demo room bookings present";
    }
    // The week and the hour as the venue's clock reads them.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    using namespace std::chrono;
    // tm counts years from 1900 and months from 0, hence the two additions. Building a calendar
    // day from the local date keeps the day steps below free of clock changes.
    const sys_days today{year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)}
                         / day{static_cast<unsigned>(local.tm_mday)}};
    // tm_wday has Sunday as 0: Sunday becomes (0 + 6) % 7 = 6 and Monday (1 + 6) % 7 = 0. The same
    // index serves as `today` in demo_week.
    const int weekday_index = (local.tm_wday + 6) % 7;  // Monday 0
    const sys_days monday = today - days(weekday_index);

    auto reviewer = accounts::find_user_by_email(connection, "manager");
    std::size_t count = 0;
    for (const auto& demo : demo_week(weekday_index, local.tm_hour * 60 + local.tm_min)) {
        auto booker = accounts::find_user_by_email(connection, demo.booker);
        const Room* room = find_room(demo.room);
        // insert reads through request.room, so a missing room must be skipped here. Skipped
        // bookings are not counted in the result.
        if (!booker || !room) continue;
        Request request;
        request.room = room;
        request.date = bookings::text_of_day(monday + days(demo.day));
        request.start_time = demo.start_time;
        request.end_time = demo.end_time;
        request.purpose = std::string(demo.purpose);
        request.attendees = demo.attendees;
        if (!demo.vertical.empty()) request.vertical = std::string(demo.vertical);
        const std::string id = accounts::new_user_id();
        // One stamp for both calls below, so a decided demo booking has the same creation and
        // decision time.
        const std::string stamp = accounts::iso_now();
        // insert stores every booking as PENDING; any other status is reached only through decide,
        // just below.
        insert(connection, id, request, booker->id, stamp);
        if (demo.status != "PENDING") {
            // A cancellation is the booker's own; decisions are a reviewer's.
            const std::string by = demo.status == "CANCELLED" || !reviewer ? booker->id : reviewer->id;
            // The reason is passed for every status, and decide keeps it only for REJECTED.
            decide(connection, id, demo.status, by, std::string(demo.reason), stamp);
        }
        ++count;
    }
    // Written after the loop: an exception on the way leaves this line unreached. It is written
    // even when bookings were skipped, so those are not tried again on a later run.
    db::Statement mark(connection, "INSERT INTO server_meta (key, value) VALUES (?1, ?2)");
    mark.bind(1, room_demo_key).bind(2, accounts::iso_now());
    mark.run();
    return "added " + std::to_string(count) + " room bookings";
}

}  // namespace

// Plans the week from its two arguments alone, without clock or database. `today` is 0 for Monday
// to 6 for Sunday and `now_minute` is counted from midnight. Outside opening hours no running
// booking is added.
std::vector<DemoRoomBooking> demo_week(int today, int now_minute) {
    std::vector<DemoRoomBooking> week;
    std::size_t n = 0;
    const bool open_now = now_minute >= opening_minute && now_minute < closing_minute;
    // The booking running now: from the start of the current hour for an
    // hour, ending with the room day at the latest.
    const int now_start = now_minute / 60 * 60;
    // At 12:20, now_minute is 740, so the running booking goes from 720 to 780, 12:00 to 13:00,
    // unless the room day closes earlier.
    const int now_end = std::min(now_start + 60, closing_minute);
    for (int day = 0; day < 7; ++day) {
        if (day == today) {
            for (const auto& slot : busy_day) {
                const int start = minute_of(slot.start).value_or(0);
                const int end = minute_of(slot.end).value_or(0);
                // Makes way for the running booking. At 17:10 that is 17:00 to 18:00, and the
                // 16:00 to 17:30 request of the same room is left out. A slot left out uses up no
                // running number, so the details of the entries after it shift.
                if (open_now && slot.room == now_room && start < now_end && end > now_start) continue;
                week.push_back(planned(day, slot.room, std::string(slot.start), std::string(slot.end), slot.status, n++));
            }
            if (open_now) week.push_back(planned(day, now_room, hh_mm(now_start), hh_mm(now_end), "APPROVED", n++));
            continue;
        }
        const bool weekend = day >= 5;
        int index = 0;
        for (const auto& room : room_list()) {
            // Moves the shapes on by one per room and per day. On Tuesday (day 1) the first room
            // gets shape_b, the second shape_c and the third shape_a.
            const int which = (day + index) % 3;
            const std::span<const Span> shape = which == 0 ? std::span<const Span>(shape_a)
                : which == 1                               ? std::span<const Span>(shape_b)
                                                           : std::span<const Span>(shape_c);
            // Weekends are quiet: every other room, one booking.
            const std::size_t slots = weekend ? ((day + index) % 2 == 0 ? 1 : 0) : shape.size();
            for (std::size_t k = 0; k < slots; ++k) {
                // Steps through the statuses separately from n. With today a Monday, Tuesday's
                // third room (index 2) has turns 5 and 6: a cancelled booking at 09:00 and a
                // pending one at 14:00.
                const std::size_t turn = static_cast<std::size_t>(day * 3 + index) + k;
                const std::string_view status = day < today ? past_statuses[turn % std::size(past_statuses)]
                                                            : later_statuses[turn % std::size(later_statuses)];
                week.push_back(planned(day, room.value, std::string(shape[k].start), std::string(shape[k].end), status, n++));
            }
            ++index;
        }
    }
    return week;
}

// Only pairs the name with the function; nothing is written to the database here, and the
// configuration has no influence on the step.
db::SeedStep demo_room_bookings_step(const config::Config&) { return {"room bookings", seed_room_bookings}; }

}  // namespace nimbrel::rooms
