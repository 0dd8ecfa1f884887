// Demo bookings: a spread over the coming weeks in every status.
#include "accounts/users.h"
#include "bookings/bookings.h"
#include "bookings/record.h"
#include "bookings/slots.h"
#include "notifications/notifications.h"

#include <boost/json/array.hpp>

#include <chrono>
#include <cstdio>
#include <optional>

namespace nimbrel::bookings {

namespace json = boost::json;

namespace {

// Key in `server_meta` whose presence tells `seed` that its work is done. Changing the text would
// make an already seeded database receive the bookings again.
constexpr std::string_view seeded_key = "demo_bookings_seeded";

// One row of the demo table, also filled in on the fly by `seed_calendar`. The text fields are
// views, so whatever they point to must outlive the row; literals do, and the calendar's owner
// stays alive for its loop step.
struct DemoBooking {
    int day;  // from today; weekends move to the Monday after
    int days;  // more than one: a multi-day engagement
    std::string_view owner;  // demo sign-in name
    std::string_view status;
    std::string_view visit_type;
    std::string_view company;
    std::string_view sector;
    std::string_view organization_type;
    std::string_view vertical;
    std::string_view start;
    std::string_view reason;  // of the status, when it has one
};

// A row's position is the index given to `body_of`, which picks names, attendee count and employee
// number from it, so inserting a row in the middle changes the made-up details of those after it.
// A reason accompanies the four statuses that send a booking back or end it: NEED_EDIT,
// NEED_RESCHEDULE, NOT_APPROVED and CANCELLED. The entry at -3 stays in the past even when a
// weekend moves it two days on.
const DemoBooking demo_bookings[] = {
    {-3, 1, "user", "APPROVED", "QUORIN_TOUR", "Helvion Bank", "Banking", "EXISTING_CUSTOMER", "BFSI", "14:00", {}},
    {2, 1, "user", "APPROVED", "QUORIN_TOUR", "Marisca Retail", "Retail", "PROSPECT", "RETAIL_CPG", "14:00", {}},
    {3,
     1,
     "user",
     "CREATED",
     "QUORIN_VISIT_FULLDAY",
     "Ostara Health",
     "Healthcare",
     "EXISTING_CUSTOMER",
     "LIFE_SCIENCES_HEALTHCARE",
     "09:00",
     {}},
    {5, 1, "multi", "UNDER_REVIEW", "QUORIN_TOUR", "Tervane Motors", "Automotive", "PARTNER", "MANUFACTURING", "14:00", {}},
    {7, 1, "user", "NEED_EDIT", "QUORIN_VISIT_FULLDAY", "Quillon Telecom", "Telecommunications", "PROSPECT", "CMT", "09:00",
     "Please add the attendees' roles and the objective of the visit."},
    {9, 1, "user", "NEED_RESCHEDULE", "QUORIN_TOUR", "Brightwater Energy", "Energy", "EXISTING_CUSTOMER", "ERU", "14:00",
     "The venue is closed for maintenance that day; please pick another date."},
    {10,
     1,
     "multi",
     "APPROVED",
     "QUORIN_VISIT_FULLDAY",
     "Caldera Airlines",
     "Aviation",
     "EXISTING_CUSTOMER",
     "TRAVEL_HOSPITALITY",
     "09:00",
     {}},
    {12, 1, "user", "NOT_APPROVED", "QUORIN_TOUR", "Northfield Council", "Public sector", "GOVERNMENTAL_INSTITUTION",
     "PUBLIC_SERVICES", "14:00", "The group is larger than the tour allows."},
    {14, 1, "multi", "CANCELLED", "QUORIN_TOUR", "Lumenic Labs", "Technology", "PROSPECT", "HI_TECH", "14:00",
     "The customer postponed the trip."},
    {16, 1, "multi", "CREATED", "QUORIN_TOUR", "Arbor Insurance", "Insurance", "PROSPECT", "BFSI", "14:00", {}},
    {18,
     1,
     "user",
     "UNDER_REVIEW",
     "QUORIN_VISIT_FULLDAY",
     "Vesta Foods",
     "Consumer goods",
     "EXISTING_CUSTOMER",
     "RETAIL_CPG",
     "09:00",
     {}},
    {21,
     1,
     "user",
     "APPROVED",
     "QUORIN_VISIT_FULLDAY",
     "Kestrel Logistics",
     "Logistics",
     "PARTNER",
     "BUSINESS_SERVICES",
     "09:00",
     {}},
    {24, 1, "user", "CREATED", "QUORIN_TOUR", "Solano University", "Education", "OTHER", "PUBLIC_SERVICES", "14:00", {}},
    {28,
     3,
     "multi",
     "APPROVED",
     "INNOVATION_EXCHANGE",
     "Pinecrest Partners",
     "Consulting",
     "PARTNER",
     "BUSINESS_SERVICES",
     "09:00",
     {}},
};

// These lists have different lengths and are read modulo their size, so the combinations vary from
// booking to booking and any of them can grow without other changes.
constexpr std::string_view first_names[] = {"Alex", "Bea", "Carlos", "Dana", "Elif", "Femi", "Greta", "Hiro"};
constexpr std::string_view last_names[] = {"Moreau", "Okafor", "Lindqvist", "Tanaka", "Rossi", "Novak"};
constexpr std::string_view positions[] = {"Chief Technology Officer", "Head of Innovation", "IT Director", "Operations Manager"};
constexpr std::string_view supporters[] = {"SUPPORTER", "NEUTRAL", "DETRACTOR"};

// Counts from today's date in UTC. An offset that lands on Saturday the 4th gives Monday the 6th,
// and so does one that lands on Sunday the 5th.
std::chrono::sys_days working_day(int offset) {
    using namespace std::chrono;
    sys_days day = floor<days>(system_clock::now()) + days(offset);
    // Taken before any shift, so at most one of the two corrections below applies.
    const weekday wd{day};
    if (wd == Saturday) day += days(2);
    if (wd == Sunday) day += days(1);
    return day;
}

// Makes a domain label from a company name by keeping letters and digits in lower case: "Helvion
// Bank" becomes "helvionbank". The casts to unsigned char are needed because the character
// functions are undefined for negative values.
std::string slug(std::string_view company) {
    std::string out;
    for (char c : company)
        if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Builds the booking as a request body, so that `parse_new` handles demo data in the same form as
// a client's. Everything made up follows from `index`, which makes the result repeatable apart
// from the dates. Status, owner id and timestamps are not part of it; `add_kept_cells` supplies
// those afterwards.
json::object body_of(const DemoBooking& demo, std::size_t index, const accounts::User& owner) {
    const auto start = working_day(demo.day);
    const bool tour = demo.visit_type == "QUORIN_TOUR";
    json::array attendees;
    // Between two and four attendees: index 0 gives 2, index 1 gives 3, index 2 gives 4, then it
    // starts over. The same number goes into "expectedAttendees", so the two agree.
    const std::size_t count = 2 + index % 3;
    for (std::size_t i = 0; i < count; ++i) {
        std::string first(first_names[(index + i) % std::size(first_names)]);
        // The index counts double here, so last names advance at another pace than first names.
        // Index 1 gives Bea Lindqvist, Carlos Tanaka and Dana Rossi.
        std::string last(last_names[(index * 2 + i) % std::size(last_names)]);
        attendees.push_back({{"name", first + " " + last},
                             {"email", first + "." + last + "@" + slug(demo.company) + ".example"},
                             {"role", i == 0 ? "Decision maker" : "Guest"},
                             {"position", positions[(index + i) % std::size(positions)]},
                             {"zelvanSupporter", supporters[(index + i) % std::size(supporters)]},
                             {"yearsWorkingWithZelvan", static_cast<std::int64_t>((index + i) % 6)},
                             {"focusAreas", "Automation, data platforms"}});
    }
    json::object body{
        {"date", text_of_day(start)},
        {"startTime", demo.start},
        {"duration", tour ? "TWO_HOURS" : "EIGHT_HOURS"},
        {"visitType", demo.visit_type},
        {"engagementType", demo.visit_type == "INNOVATION_EXCHANGE" ? "INNOVATION_EXCHANGE" : "QUORIN_VISIT"},
        {"totalDays", demo.days},
        {"requesterName", owner.name},
        {"employeeId", "E" + std::to_string(10400 + index)},
        {"vertical", demo.vertical},
        {"organizationName", demo.company},
        {"organizationType", demo.organization_type},
        {"objectiveInterest", "See the automation showcase and discuss a joint pilot."},
        {"targetAudience", json::array{"EXECUTIVES", "TECHNICAL_TEAM"}},
        {"accountName", demo.company},
        {"companyName", demo.company},
        {"companySector", demo.sector},
        {"contactName",
         std::string(first_names[index % std::size(first_names)]) + " " + std::string(last_names[index % std::size(last_names)])},
        {"contactEmail", "visits@" + slug(demo.company) + ".example"},
        {"contactPhone", "+1 555 01" + std::to_string(10 + index)},
        {"venue", "Nimbrel Experience Center"},
        {"expectedAttendees", static_cast<std::int64_t>(count)},
        {"attachHeadApproval", index % 2 == 0},
        {"attendees", std::move(attendees)},
    };
    // The first day counts towards the total, hence the minus one: three days from Monday the 3rd
    // end on Wednesday the 5th. One-day bookings carry no "endDate".
    if (demo.days > 1) body["endDate"] = text_of_day(start + std::chrono::days(demo.days - 1));
    // Tours go without questionnaire answers; every other visit type gets the same two.
    if (!tour) body["questionnaireAnswers"] = json::object{{"mainInterest", "Industrial AI"}, {"groupSize", "Small"}};
    return body;
}

// CREATED has no type of its own and ends up as BOOKING_UNDER_REVIEW with the unlisted statuses,
// although `notification_title` and `notification_phrase` do word it separately.
std::string notification_type(std::string_view status) {
    if (status == "APPROVED") return "BOOKING_APPROVED";
    if (status == "NOT_APPROVED") return "BOOKING_NOT_APPROVED";
    if (status == "CANCELLED") return "BOOKING_CANCELLED";
    if (status == "NEED_EDIT") return "BOOKING_NEED_EDIT";
    if (status == "NEED_RESCHEDULE") return "BOOKING_NEED_RESCHEDULE";
    return "BOOKING_UNDER_REVIEW";
}

// The owner's notification title, worded as the live changes word it.
std::string notification_title(std::string_view status) {
    if (status == "APPROVED") return "Booking approved";
    if (status == "NOT_APPROVED") return "Booking not approved";
    if (status == "CANCELLED") return "Booking cancelled";
    if (status == "NEED_EDIT") return "Changes requested";
    if (status == "NEED_RESCHEDULE") return "Reschedule requested";
    if (status == "CREATED") return "Booking created";
    return "Booking under review";
}

// What became of the booking, as the live changes say it.
std::string notification_phrase(std::string_view status) {
    if (status == "APPROVED") return "has been approved";
    if (status == "NOT_APPROVED") return "has been rejected";
    if (status == "CANCELLED") return "has been cancelled";
    if (status == "NEED_EDIT") return "has been sent back for changes";
    if (status == "NEED_RESCHEDULE") return "has been sent back for a new date";
    if (status == "CREATED") return "has been received";
    return "is under review";
}

// The cells the server keeps of a demo booking: status, owner and times.
void add_kept_cells(Changes& changes, std::string_view status, const std::string& owner_id, const std::string& now) {
    // Goes after `parse_new`, whose result it extends. Both timestamps get the same `now`, so a
    // demo booking looks unmodified since its creation.
    changes.cells.emplace_back("status", Cell::of(std::string(status)));
    changes.cells.emplace_back("createdById", Cell::of(owner_id));
    changes.cells.emplace_back("createdAt", Cell::of(now));
    changes.cells.emplace_back("updatedAt", Cell::of(now));
}

// Inserts the table's bookings with their notifications, then ages the notifications and marks
// half of them read. The order counts: ageing measures distance by rowid, so every notification
// must be in place first, and `readAt` copies `createdAt`, so it has to run after the times have
// moved. Returns a summary for the seed step.
std::string seed(db::Connection& connection) {
    {
        // The inner block ends the statement's life before the writes below begin.
        db::Statement marker(connection, "SELECT 1 FROM server_meta WHERE key = ?1");
        marker.bind(1, seeded_key);
        if (marker.step()) return "demo bookings present";
    }
    // May be empty. The owner then stands in as the one who decided, and no reviewer notifications
    // are written.
    auto reviewer = accounts::find_user_by_email(connection, "manager");
    std::size_t bookings = 0, notes = 0;
    for (std::size_t i = 0; i < std::size(demo_bookings); ++i) {
        const auto& demo = demo_bookings[i];
        auto owner = accounts::find_user_by_email(connection, demo.owner);
        // Without its demo account a booking is left out. `i` still advances, so the remaining
        // ones keep their generated details.
        if (!owner) continue;
        Changes changes = parse_new(body_of(demo, i, *owner));
        const std::string id = accounts::new_user_id();
        const std::string now = accounts::iso_now();
        add_kept_cells(changes, demo.status, owner->id, now);
        const std::string by = reviewer ? reviewer->id : owner->id;
        const std::string reason(demo.reason);
        // Fills in the cells that belong to the status: who and when for a decision, the reason
        // for a refusal or cancellation, and just the message for the two requests. CREATED and
        // UNDER_REVIEW add nothing.
        if (demo.status == "APPROVED") {
            changes.cells.emplace_back("approvedAt", Cell::of(now));
            changes.cells.emplace_back("approvedById", Cell::of(by));
        } else if (demo.status == "NOT_APPROVED") {
            changes.cells.emplace_back("rejectionReason", Cell::of(reason));
            changes.cells.emplace_back("rejectedAt", Cell::of(now));
            changes.cells.emplace_back("rejectedById", Cell::of(by));
        } else if (demo.status == "CANCELLED") {
            changes.cells.emplace_back("cancellationReason", Cell::of(reason));
            changes.cells.emplace_back("cancelledAt", Cell::of(now));
            changes.cells.emplace_back("cancelledById", Cell::of(by));
        } else if (demo.status == "NEED_EDIT") {
            changes.cells.emplace_back("editRequestMessage", Cell::of(reason));
        } else if (demo.status == "NEED_RESCHEDULE") {
            changes.cells.emplace_back("rescheduleRequestMessage", Cell::of(reason));
        }
        insert(connection, id, changes);
        ++bookings;

        // Read back from the database so the notification states the date as stored, which may be
        // later than `demo.day` because of a weekend.
        auto booking = load(connection, id);
        if (!booking) continue;
        const std::string company(demo.company);
        json::object metadata{{"companyName", company}, {"date", day_of(*booking)}, {"time", demo.start}};
        std::string message = "Your booking for " + company + " on " + day_of(*booking) + " at " + std::string(demo.start) + " "
            + notification_phrase(demo.status);
        // With a reason the phrase ends in a colon and the reason's own full stop closes the
        // sentence: "has been rejected: The group is larger than the tour allows." Without one, a
        // full stop is added.
        message += reason.empty() ? std::string(".") : ": " + reason;
        notifications::insert(
            connection, {owner->id, notification_type(demo.status), notification_title(demo.status), message, id, metadata});
        ++notes;
        // Bookings still awaiting a decision also notify the reviewer. This comes after the
        // owner's notification, so it gets the later place in the ageing below.
        if ((demo.status == "CREATED" || demo.status == "UNDER_REVIEW") && reviewer) {
            notifications::insert(connection,
                                  {reviewer->id, "BOOKING_UNDER_REVIEW", "New booking request",
                                   owner->name + " requested a visit for " + company + " on " + day_of(*booking) + " at "
                                       + std::string(demo.start) + ".",
                                   id, metadata});
            ++notes;
        }
    }
    // Spread over the past weeks so the list shows every kind of age: the
    // newest just now, then 2 h, 8 h, 18 h, 32 h … ago (the square of the
    // distance from the newest, times two hours).
    connection.exec("UPDATE notifications SET createdAt = strftime('%Y-%m-%dT%H:%M:%fZ', createdAt, '-' ||"
                    " (2 * ((SELECT MAX(rowid) FROM notifications) - rowid) * ((SELECT MAX(rowid) FROM notifications)"
                    " - rowid)) || ' hours')");
    // The older half reads as already seen.
    connection.exec("UPDATE notifications SET isRead = 1, readAt = createdAt WHERE rowid IN"
                    " (SELECT rowid FROM notifications ORDER BY rowid LIMIT (SELECT COUNT(*) / 2 FROM notifications))");
    // Written last, so a run that throws earlier does not reach the marker.
    db::Statement mark(connection, "INSERT INTO server_meta (key, value) VALUES (?1, ?2)");
    mark.bind(1, seeded_key).bind(2, accounts::iso_now());
    mark.run();
    // With all demo accounts present this reports 14 bookings and 19 notifications: one per owner,
    // plus five to the reviewer for the CREATED and UNDER_REVIEW entries.
    return "added " + std::to_string(bookings) + " bookings and " + std::to_string(notes) + " notifications";
}

// Separate from `seeded_key`, so a database that already has the first set can still receive the
// calendar.
constexpr std::string_view calendar_seeded_key = "demo_calendar_seeded";

constexpr std::string_view calendar_companies[]
    = {"Aurelis Capital", "Brannock Steel",  "Corvina Pharma", "Delmar Freight", "Everly Media",    "Fenwick Grid",
       "Galloway Foods",  "Harrow Mobility", "Ilex Insurance", "Juniper Retail", "Kilnworth Glass", "Larkspur Health"};

// Weeks of the coming months on the calendar, by weekday in a ten-day cycle:
// an afternoon tour (half full), a full day (full), a free day, a morning tour
// (half full), a tour waiting for review, a free day, an approved afternoon
// Innovation Exchange (which blocks its day and the next morning), the free
// day after it, and a two-day hackathon.
std::string seed_calendar(db::Connection& connection) {
    {
        db::Statement marker(connection, "SELECT 1 FROM server_meta WHERE key = ?1");
        marker.bind(1, calendar_seeded_key);
        if (marker.step()) return "demo calendar present";
    }
    auto reviewer = accounts::find_user_by_email(connection, "manager");
    std::size_t count = 0, weekday_index = 0;
    // These 116 days hold 82 to 84 weekdays depending on where the range starts. At six bookings
    // per ten weekdays, that makes 50 or 51.
    for (int offset = 35; offset <= 150; ++offset) {
        const std::chrono::weekday wd{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())
                                      + std::chrono::days(offset)};
        if (wd == std::chrono::Saturday || wd == std::chrono::Sunday) continue;
        // Only weekdays advance the counter, and free slots advance it too. Ten weekdays are two
        // working weeks, so a slot keeps the same day of the week throughout the run.
        const std::size_t slot = weekday_index++ % 10;
        struct Shape {
            std::string_view status, visit_type, engagement, start;
            int days;
        };
        // Stays empty for slots 2, 5, 7 and 9, which are the days without a booking of their own.
        std::optional<Shape> shape;
        switch (slot) {
            case 0: shape = Shape{"APPROVED", "QUORIN_TOUR", "QUORIN_VISIT", "14:00", 1}; break;
            case 1: shape = Shape{"APPROVED", "QUORIN_VISIT_FULLDAY", "QUORIN_VISIT", "09:00", 1}; break;
            case 3: shape = Shape{"APPROVED", "QUORIN_TOUR", "QUORIN_VISIT", "09:00", 1}; break;
            case 4: shape = Shape{"UNDER_REVIEW", "QUORIN_TOUR", "QUORIN_VISIT", "14:00", 1}; break;
            case 6: shape = Shape{"APPROVED", "INNOVATION_EXCHANGE", "INNOVATION_EXCHANGE", "14:00", 1}; break;
            case 8: shape = Shape{"APPROVED", "QUORIN_VISIT_FULLDAY", "HACKATHON", "09:00", 2}; break;
            default: break;
        }
        if (!shape) continue;
        const std::size_t n = count++;
        // Every third booking belongs to the "multi" account, the others to "user", so both have
        // entries on the calendar.
        auto owner = accounts::find_user_by_email(connection, n % 3 == 2 ? "multi" : "user");
        if (!owner) continue;
        // `offset` is already a weekday here, so `working_day` leaves it where it is and the cycle
        // is not disturbed.
        const DemoBooking demo{offset,
                               shape->days,
                               owner->email,
                               shape->status,
                               shape->visit_type,
                               calendar_companies[n % std::size(calendar_companies)],
                               "Enterprise",
                               n % 2 ? "PROSPECT" : "EXISTING_CUSTOMER",
                               n % 2 ? "MANUFACTURING" : "BFSI",
                               shape->start,
                               {}};
        // Starting at 100 keeps the generated details apart from the fixed table: employee numbers
        // run from E10500 here, against E10400 to E10413 there.
        json::object body = body_of(demo, 100 + n, *owner);
        // `body_of` knows only two engagement types and would label the hackathon a QUORIN_VISIT,
        // so the shape's own value replaces it.
        body["engagementType"] = shape->engagement;
        // `body_of` gives everything but a tour eight hours, which does not suit a 14:00 start. In
        // this cycle the change reaches only slot 6, the Innovation Exchange.
        if (shape->start == "14:00" && shape->visit_type != "QUORIN_TOUR") body["duration"] = "FOUR_HOURS";
        Changes changes = parse_new(body);
        const std::string now = accounts::iso_now();
        add_kept_cells(changes, shape->status, owner->id, now);
        // The shapes use only APPROVED and UNDER_REVIEW, so approval is the one status with extra
        // cells here. As in `seed`, the owner stands in when there is no reviewer account.
        if (shape->status == "APPROVED") {
            changes.cells.emplace_back("approvedAt", Cell::of(now));
            changes.cells.emplace_back("approvedById", Cell::of(reviewer ? reviewer->id : owner->id));
        }
        insert(connection, accounts::new_user_id(), changes);
    }
    db::Statement mark(connection, "INSERT INTO server_meta (key, value) VALUES (?1, ?2)");
    mark.bind(1, calendar_seeded_key).bind(2, accounts::iso_now());
    mark.run();
    return "added " + std::to_string(count) + " calendar bookings";
}

}  // namespace

db::SeedStep demo_bookings_step(const config::Config&) {
    // Each part checks its own marker, so either can be skipped while the other runs. The
    // summaries are joined, for example "demo bookings present; added 50 calendar bookings".
    return {"bookings", [](db::Connection& connection) { return seed(connection) + "; " + seed_calendar(connection); }};
}

}  // namespace nimbrel::bookings
