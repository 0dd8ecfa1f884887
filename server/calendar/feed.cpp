/*
 * Collects an account's approved visits and approved room bookings into one list of events and
 * writes that list as a calendar document. Two collectors read the database over the same
 * connection and append to a shared vector; rows whose start or end cannot be read as a time are
 * left out. feed_document then sorts the vector and hands it to an IcsWriter, the time zone
 * component ahead of the events. Event times are local stamps without an offset, so they depend on
 * the zone name they share with that component.
 */
#include "calendar/feed.h"

#include "bookings/record.h"
#include "bookings/slots.h"
#include "http/body_fields.h"
#include "rooms/record.h"

#include <boost/json/parse.hpp>

#include <algorithm>
#include <optional>
#include <vector>

namespace nimbrel::calendar {

namespace json = boost::json;

namespace {

// The form both kinds of booking are brought to, so the writing loop need not know where an event
// came from. Texts are held unescaped here; escaping happens once, when they are written.
struct FeedEvent {
    std::string uid;
    std::string start;  // local "yyyyMMddTHHmmss"
    std::string end;
    std::int64_t days = 1;  // a visit over several days repeats its hours each day
    std::string summary;
    std::string description;
    std::string location;
    std::int64_t sequence = 0;
    std::string created;  // UTC stamps
    std::string last_modified;
};

std::string first_named(std::initializer_list<std::string> candidates) {
    for (const auto& text : candidates)
        if (auto name = http::trim_blanks(text); !name.empty()) return name;
    return {};
}

// Text that is no JSON array gives an empty result, which add_visits takes as the sign to show the
// head count instead. Entries that are no string or blank are skipped, so ["Ann", " ", null, "Bo"]
// becomes "Ann, Bo".
std::string joined_names(const std::string& json_list) {
    boost::system::error_code ec;
    const json::value names = json::parse(json_list, ec);
    std::string out;
    if (ec || !names.is_array()) return out;
    for (const auto& name : names.as_array()) {
        if (!name.is_string()) continue;
        const std::string text = http::trim_blanks(name.as_string());
        if (text.empty()) continue;
        out += (out.empty() ? "" : ", ") + text;
    }
    return out;
}

std::string people_count(std::int64_t count) { return std::to_string(count) + (count == 1 ? " person" : " people"); }

// The days from one "yyyy-MM-dd" to another, both counted.
std::int64_t days_through(std::string_view first, std::string_view last) {
    const auto day_number = [](std::string_view text) {
        using namespace std::chrono;
        const int y = std::stoi(std::string(text.substr(0, 4)));
        const unsigned m = static_cast<unsigned>(std::stoi(std::string(text.substr(5, 2))));
        const unsigned d = static_cast<unsigned>(std::stoi(std::string(text.substr(8, 2))));
        return sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count();
    };
    // From 2026-12-22 to 2026-12-24 the difference is 2 and the result 3. The lower bound of 1
    // keeps a last day before the first from giving a zero or negative repeat count.
    return std::max<std::int64_t>(1, day_number(last) - day_number(first) + 1);
}

void add_visits(db::Connection& connection, const std::string& user_id, const FeedSettings& settings,
                std::vector<FeedEvent>& events) {
    // The attendees' names come in the same statement, so the list belongs
    // to the same state of the booking as its other columns.
    db::Statement query(connection,
                        "SELECT b.id, b.\"date\", b.endDate, b.startTime, b.duration, b.visitType, b.totalDays, b.companyName,"
                        " b.organizationName, b.accountName, b.expectedAttendees, b.createdAt, b.updatedAt, b.revision,"
                        " (SELECT json_group_array(name) FROM (SELECT a.name FROM booking_attendees a"
                        " WHERE a.bookingId = b.id ORDER BY a.sortOrder))"
                        " FROM bookings b WHERE b.createdById = ?1 AND b.status = 'APPROVED'");
    query.bind(1, user_id);
    while (query.step()) {
        const std::string day = query.column_text(1).substr(0, 10);
        const auto start = rooms::minute_of(query.column_text(3));
        if (day.size() != 10 || !start) continue;
        json::object span{{"date", day}, {"totalDays", query.column_int64(6)}};
        if (!query.is_null(2)) span["endDate"] = query.column_text(2);

        FeedEvent event;
        // The prefix keeps a visit and a room booking with equal ids apart, and the text does not
        // change between fetches, so a subscribing program can match the event with the one it
        // already has.
        event.uid = "booking-" + query.column_text(0) + "@nimbrel";
        event.start = local_stamp(day, *start);
        // A TWO_HOURS visit at 10:00 runs from minute 600 to 600 + 2 * 60 = 720, which is 12:00.
        // An end past midnight is carried into the next day by local_stamp.
        event.end = local_stamp(day, *start + bookings::visit_hours(query.column_text(4)) * 60);
        event.days = days_through(day, bookings::last_visit_day(span));
        const std::string company = first_named({query.column_text(7), query.column_text(8), query.column_text(9)});
        event.summary = company.empty() ? "Visit" : "Visit: " + company;
        event.description = "Visit type: " + bookings::label_of(query.column_text(5));
        const std::string names = query.is_null(14) ? std::string() : joined_names(query.column_text(14));
        event.description
            += names.empty() ? "\nExpected attendees: " + people_count(query.column_int64(10)) : "\nAttendees: " + names;
        event.location = settings.address;
        event.sequence = query.column_int64(13);
        event.created = utc_stamp_of_iso(query.column_text(11));
        event.last_modified = utc_stamp_of_iso(query.column_text(12));
        events.push_back(std::move(event));
    }
}

void add_room_bookings(db::Connection& connection, const std::string& user_id, const FeedSettings& settings,
                       std::vector<FeedEvent>& events) {
    db::Statement query(connection,
                        "SELECT id, room, \"date\", startTime, endTime, purpose, attendees, createdAt, updatedAt, revision"
                        " FROM room_bookings WHERE bookedById = ?1 AND status = 'APPROVED'");
    query.bind(1, user_id);
    while (query.step()) {
        const std::string day = query.column_text(2);
        const auto start = rooms::minute_of(query.column_text(3));
        const auto end = rooms::minute_of(query.column_text(4));
        if (!start || !end) continue;
        // A code that find_room does not know stands as its own label, so the booking still
        // appears.
        const rooms::Room* room = rooms::find_room(query.column_text(1));
        const std::string label = room ? std::string(room->label) : query.column_text(1);

        FeedEvent event;
        event.uid = "room-" + query.column_text(0) + "@nimbrel";
        event.start = local_stamp(day, *start);
        event.end = local_stamp(day, *end);
        event.summary = label + ": " + query.column_text(5);
        event.description = "Meeting room: " + label + "\nAttendees: " + people_count(query.column_int64(6));
        event.location = settings.address.empty() ? label : label + ", " + settings.address;
        event.sequence = query.column_int64(9);
        event.created = utc_stamp_of_iso(query.column_text(7));
        event.last_modified = utc_stamp_of_iso(query.column_text(8));
        events.push_back(std::move(event));
    }
}

}  // namespace

std::string feed_document(db::Connection& connection, const std::string& user_id, const FeedSettings& settings,
                          std::chrono::system_clock::time_point now) {
    std::vector<FeedEvent> events;
    add_visits(connection, user_id, settings, events);
    add_room_bookings(connection, user_id, settings, events);
    // Stamps have a fixed width with the year first, so comparing text compares time. Equal starts
    // keep visits ahead of room bookings, the order they were appended in.
    std::stable_sort(events.begin(), events.end(), [](const FeedEvent& a, const FeedEvent& b) { return a.start < b.start; });

    const std::string stamp = utc_stamp(now);
    // Must be the name write_vtimezone gives as TZID, or the event times refer to a zone the
    // document does not define.
    const std::string zone_parameter = ";TZID=" + settings.zone.name;
    IcsWriter out;
    out.begin("VCALENDAR");
    out.property("VERSION", "2.0");
    out.property("PRODID", "-//Zelvan//Nimbrel Scheduler//EN");
    out.property("CALSCALE", "GREGORIAN");
    out.property("METHOD", "PUBLISH");
    out.text("X-WR-CALNAME", "Nimbrel Scheduler");
    out.text("X-WR-TIMEZONE", settings.zone.name);
    // How often a subscribing program should look again (RFC 7986, and the
    // older name some programs read).
    out.property("REFRESH-INTERVAL;VALUE=DURATION", "PT1H");
    out.property("X-PUBLISHED-TTL", "PT1H");
    write_vtimezone(out, settings.zone);
    for (const auto& event : events) {
        out.begin("VEVENT");
        out.text("UID", event.uid);
        out.property("DTSTAMP", stamp);
        out.property("DTSTART" + zone_parameter, event.start);
        out.property("DTEND" + zone_parameter, event.end);
        // COUNT includes the first day, so a visit of three days gets COUNT=3, and DTEND stays
        // that of day one because each repeat has the same length.
        if (event.days > 1) out.property("RRULE", "FREQ=DAILY;COUNT=" + std::to_string(event.days));
        // These three hold free text, where a comma or the line breaks put into the description
        // would break the syntax, so they go through text().
        out.text("SUMMARY", event.summary);
        out.text("LOCATION", event.location);
        out.text("DESCRIPTION", event.description);
        out.property("STATUS", "CONFIRMED");
        out.property("SEQUENCE", std::to_string(event.sequence));
        // The stamp is empty when the stored text is no ISO instant; leaving the property out
        // avoids a date property without a date.
        if (!event.created.empty()) out.property("CREATED", event.created);
        if (!event.last_modified.empty()) out.property("LAST-MODIFIED", event.last_modified);
        out.end("VEVENT");
    }
    out.end("VCALENDAR");
    return out.str();
}

}  // namespace nimbrel::calendar
