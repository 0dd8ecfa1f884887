#include "db/migrations.h"

namespace nimbrel::db {

namespace {

// A count that every write to what the lists are made of moves on, kept by
// the database itself (triggers), so no writer can forget it: a list read
// after the same count is the same list. The lists: bookings with their
// attendees, and room bookings with their people's names.
// Beside it, the most days any booking ever ran past its first day
// (`longest`, never lowered): a month's list then reads bookings from that
// many days before the month on, not every booking before it. A last day
// that is not a date counts as far too many.
std::string list_changes_sql() {
    // The days a booking runs past its first day; `row` is "NEW." in a trigger.
    const auto span = [](const std::string& row) {
        return "COALESCE(CAST(julianday(" + row + "endDate) - julianday(" + row + "\"date\") AS INTEGER), CASE WHEN " + row
            + "endDate IS NULL THEN 0 ELSE 1000000 END)";
    };
    std::string sql = "CREATE TABLE list_changes (id INTEGER PRIMARY KEY CHECK (id = 1), count INTEGER NOT NULL,"
                      " longest INTEGER NOT NULL);"
                      "INSERT INTO list_changes (id, count, longest) SELECT 1, 0, COALESCE(MAX("
        + span("") + "), 0) FROM bookings;";
    for (const char* change : {"INSERT", "UPDATE OF \"date\", endDate"})
        sql += std::string("CREATE TRIGGER bookings_") + (change[0] == 'I' ? "inserted" : "moved") + "_longest AFTER " + change
            + " ON bookings BEGIN UPDATE list_changes SET longest = MAX(longest, " + span("NEW.") + "); END;";
    for (const char* table : {"bookings", "booking_attendees", "room_bookings", "users"})
        for (const char* change : {"INSERT", "UPDATE", "DELETE"})
            sql += std::string("CREATE TRIGGER ") + table + "_" + change + "_counted AFTER " + change + " ON " + table
                + " BEGIN UPDATE list_changes SET count = count + 1; END;";
    return sql;
}

}  // namespace

std::int64_t longest_stay(Connection& connection) {
    Statement query(connection, "SELECT longest FROM list_changes WHERE id = 1", reused);
    return query.step() ? query.column_int64(0) : 1000000;
}

std::int64_t list_changes(Connection& connection) {
    Statement query(connection, "SELECT count FROM list_changes WHERE id = 1", reused);
    return query.step() ? query.column_int64(0) : 0;
}

const std::vector<Migration>& server_migrations() {
    static const std::vector<Migration> list = {
        {1, "server_meta",
         "CREATE TABLE server_meta ("
         " key TEXT PRIMARY KEY,"
         " value TEXT NOT NULL);"
         "INSERT INTO server_meta (key, value)"
         " VALUES ('created_at', strftime('%Y-%m-%dT%H:%M:%fZ','now'));"},
        {2, "accounts_and_sessions",
         // roles: the held roles in the account's order, comma-separated.
         // sessions keep only the SHA-256 of the token (hex); times are Unix
         // milliseconds.
         "CREATE TABLE users ("
         " id TEXT PRIMARY KEY,"
         " email TEXT NOT NULL COLLATE NOCASE UNIQUE,"
         " name TEXT NOT NULL,"
         " role TEXT NOT NULL CHECK (role IN ('ADMIN', 'MANAGER', 'USER')),"
         " roles TEXT NOT NULL,"
         " avatar_url TEXT,"
         " must_change_password INTEGER NOT NULL DEFAULT 0,"
         " created_at TEXT NOT NULL,"
         " password_hash TEXT NOT NULL);"
         "CREATE TABLE sessions ("
         " token_hash TEXT PRIMARY KEY,"
         " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
         " created_at INTEGER NOT NULL,"
         " last_seen_at INTEGER NOT NULL);"
         "CREATE INDEX sessions_by_user ON sessions(user_id);"},
        {3, "bookings_and_notifications",
         // Columns are named as the keys of the booking record. Dates are
         // "yyyy-MM-dd", times "HH:mm", instants ISO 8601 UTC; lists and maps
         // are JSON text.
         "CREATE TABLE bookings ("
         " id TEXT PRIMARY KEY,"
         " status TEXT NOT NULL CHECK (status IN ('CREATED', 'UNDER_REVIEW', 'NEED_EDIT', 'NEED_RESCHEDULE',"
         " 'APPROVED', 'NOT_APPROVED', 'CANCELLED')),"
         " \"date\" TEXT NOT NULL,"
         " endDate TEXT,"
         " startTime TEXT NOT NULL,"
         " duration TEXT NOT NULL,"
         " visitType TEXT NOT NULL,"
         " totalDays INTEGER NOT NULL DEFAULT 1,"
         " bufferBefore INTEGER NOT NULL DEFAULT 0,"
         " bufferAfter INTEGER NOT NULL DEFAULT 0,"
         " prepStartDate TEXT,"
         " engagementType TEXT,"
         " requesterName TEXT,"
         " employeeId TEXT,"
         " vertical TEXT,"
         " organizationName TEXT,"
         " organizationType TEXT,"
         " organizationTypeOther TEXT,"
         " organizationDescription TEXT,"
         " objectiveInterest TEXT,"
         " targetAudience TEXT,"
         " questionnaireAnswers TEXT,"
         " requiresAlignmentCall INTEGER,"
         " accountName TEXT NOT NULL DEFAULT '',"
         " companyName TEXT NOT NULL DEFAULT '',"
         " companySector TEXT,"
         " companyVertical TEXT,"
         " companySize TEXT,"
         " contactName TEXT,"
         " contactEmail TEXT,"
         " contactPhone TEXT,"
         " contactPosition TEXT,"
         " venue TEXT,"
         " expectedAttendees INTEGER NOT NULL DEFAULT 1,"
         " overallTheme TEXT,"
         " lastInnovationDay TEXT,"
         " eventType TEXT,"
         " partnerName TEXT,"
         " dealStatus TEXT,"
         " attachHeadApproval INTEGER NOT NULL DEFAULT 0,"
         " attachments TEXT,"
         " interestArea TEXT,"
         " businessGoal TEXT,"
         " additionalNotes TEXT,"
         " approvedAt TEXT,"
         " approvedById TEXT,"
         " rejectionReason TEXT,"
         " rejectedAt TEXT,"
         " rejectedById TEXT,"
         " editRequestMessage TEXT,"
         " rescheduleRequestMessage TEXT,"
         " cancellationReason TEXT,"
         " cancelledAt TEXT,"
         " cancelledById TEXT,"
         " createdById TEXT NOT NULL,"
         " createdAt TEXT NOT NULL,"
         " updatedAt TEXT NOT NULL);"
         "CREATE INDEX bookings_by_date ON bookings(\"date\", startTime);"
         "CREATE INDEX bookings_by_owner ON bookings(createdById);"
         "CREATE TABLE booking_attendees ("
         " id TEXT PRIMARY KEY,"
         " bookingId TEXT NOT NULL REFERENCES bookings(id) ON DELETE CASCADE,"
         " sortOrder INTEGER NOT NULL,"
         " name TEXT NOT NULL,"
         " email TEXT NOT NULL,"
         " role TEXT,"
         " zelvanSupporter TEXT,"
         " understandingOfZelvan TEXT,"
         " focusAreas TEXT,"
         " yearsWorkingWithZelvan INTEGER,"
         " position TEXT,"
         " educationalQualification TEXT,"
         " careerBackground TEXT,"
         " linkedinProfile TEXT,"
         " photoUrl TEXT);"
         "CREATE INDEX attendees_by_booking ON booking_attendees(bookingId, sortOrder);"
         "CREATE TABLE notifications ("
         " id TEXT PRIMARY KEY,"
         " userId TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
         " type TEXT NOT NULL,"
         " title TEXT NOT NULL,"
         " message TEXT NOT NULL,"
         " bookingId TEXT,"
         " isRead INTEGER NOT NULL DEFAULT 0,"
         " readAt TEXT,"
         " actionUrl TEXT,"
         " metadata TEXT,"
         " createdAt TEXT NOT NULL);"
         "CREATE INDEX notifications_by_user ON notifications(userId, createdAt);"},
        {4, "questionnaires",
         // The questions of the booking wizard's questionnaire step, per engagement type.
         "CREATE TABLE questionnaire_questions ("
         " eventType TEXT NOT NULL,"
         " id TEXT NOT NULL,"
         " sortOrder INTEGER NOT NULL,"
         " question TEXT NOT NULL,"
         " type TEXT NOT NULL CHECK (type IN ('text', 'single_choice', 'multiple_choice', 'yes_no')),"
         " required INTEGER NOT NULL DEFAULT 0,"
         " options TEXT,"
         " placeholder TEXT,"
         " helpText TEXT,"
         " PRIMARY KEY (eventType, id));"
         "INSERT INTO questionnaire_questions"
         " (eventType, id, sortOrder, question, type, required, options, placeholder, helpText) VALUES"
         " ('QUORIN_VISIT', 'key_expectations', 0, 'What are your key expectations for this visit?', 'text', 1, NULL, 'e.g. see "
         "the automation showcase, meet the data team', 'The more we know, the better we can tailor the agenda.'),"
         " ('QUORIN_VISIT', 'technical_focus', 1, 'Which technology areas should the visit focus on?', 'multiple_choice', 1, "
         "'[\"Artificial Intelligence\", \"Cloud & Infrastructure\", \"Data & Analytics\", \"Cybersecurity\", \"Automation & "
         "Robotics\", \"Customer Experience\"]', NULL, 'Tick every area that matters to your guests.'),"
         " ('QUORIN_VISIT', 'digital_maturity', 2, 'How would you describe the organization''s digital maturity?', "
         "'single_choice', 1, '[\"Just starting\", \"Developing\", \"Established\", \"Leading\"]', NULL, NULL),"
         " ('QUORIN_VISIT', 'specific_challenges', 3, 'Which business challenges should we address?', 'text', 0, NULL, 'e.g. "
         "legacy systems, time to market, regulation', NULL),"
         " ('QUORIN_VISIT', 'budget_availability', 4, 'Is budget already set aside for an initiative in this area?', 'yes_no', "
         "0, NULL, NULL, 'This stays with the venue team and helps us pitch the right depth.'),"
         " ('INNOVATION_EXCHANGE', 'key_expectations', 0, 'What are your key expectations for this visit?', 'text', 1, NULL, "
         "'e.g. see the automation showcase, meet the data team', 'The more we know, the better we can tailor the agenda.'),"
         " ('INNOVATION_EXCHANGE', 'technical_focus', 1, 'Which technology areas should the visit focus on?', 'multiple_choice', "
         "1, '[\"Artificial Intelligence\", \"Cloud & Infrastructure\", \"Data & Analytics\", \"Cybersecurity\", \"Automation & "
         "Robotics\", \"Customer Experience\"]', NULL, 'Tick every area that matters to your guests.'),"
         " ('INNOVATION_EXCHANGE', 'digital_maturity', 2, 'How would you describe the organization''s digital maturity?', "
         "'single_choice', 1, '[\"Just starting\", \"Developing\", \"Established\", \"Leading\"]', NULL, NULL),"
         " ('INNOVATION_EXCHANGE', 'specific_challenges', 3, 'Which business challenges should we address?', 'text', 0, NULL, "
         "'e.g. legacy systems, time to market, regulation', NULL),"
         " ('INNOVATION_EXCHANGE', 'budget_availability', 4, 'Is budget already set aside for an initiative in this area?', "
         "'yes_no', 0, NULL, NULL, 'This stays with the venue team and helps us pitch the right depth.'),"
         " ('INNOVATION_EXCHANGE', 'executive_sponsor', 5, 'Who is the executive sponsor on the customer side?', 'text', 1, "
         "NULL, 'Name and role', NULL),"
         " ('INNOVATION_EXCHANGE', 'preparation_workshops', 6, 'Can the customer join two preparation workshops in the weeks "
         "before?', 'yes_no', 1, NULL, NULL, 'An Innovation Exchange is prepared together over five weeks.'),"
         " ('HACKATHON', 'hackathon_theme', 0, 'What is the theme or problem statement of the hackathon?', 'text', 1, NULL, "
         "'e.g. reduce claims processing time', NULL),"
         " ('HACKATHON', 'hackathon_format', 1, 'Which format suits the event best?', 'single_choice', 1, '[\"One day sprint\", "
         "\"Two days\", \"Three days with a demo day\"]', NULL, NULL),"
         " ('HACKATHON', 'hackathon_technologies', 2, 'Which technologies should the teams work with?', 'multiple_choice', 1, "
         "'[\"Generative AI\", \"Cloud native\", \"IoT & Edge\", \"Data platforms\", \"Low code\", \"Mobile\"]', NULL, NULL),"
         " ('HACKATHON', 'hackathon_team_size', 3, 'How many participants do you expect?', 'single_choice', 1, '[\"Up to 10\", "
         "\"11 to 25\", \"26 to 50\", \"More than 50\"]', NULL, NULL),"
         " ('HACKATHON', 'hackathon_deliverables', 4, 'What should the teams deliver at the end?', 'text', 0, NULL, 'e.g. a "
         "working prototype and a pitch', NULL);"},
        {5, "room_bookings",
         // Meeting-room reservations. Columns are named as the keys of the
         // room booking record; the booker and the reviewer who decided are
         // account ids. Dates are "yyyy-MM-dd", times "HH:mm", instants ISO
         // 8601 UTC.
         "CREATE TABLE room_bookings ("
         " id TEXT PRIMARY KEY,"
         " room TEXT NOT NULL CHECK (room IN ('PHONE_BOOTH_1', 'PHONE_BOOTH_2', 'AGILE_SPACE', 'THINKING_SPACE',"
         " 'IMMERSIVE_ROOM', 'CONFERENCE_ROOM', 'PODCAST_ROOM', 'GREEN_ROOM')),"
         " \"date\" TEXT NOT NULL,"
         " startTime TEXT NOT NULL,"
         " endTime TEXT NOT NULL,"
         " purpose TEXT NOT NULL,"
         " attendees INTEGER NOT NULL,"
         " vertical TEXT,"
         " status TEXT NOT NULL CHECK (status IN ('PENDING', 'APPROVED', 'REJECTED', 'CANCELLED')),"
         " bookedById TEXT NOT NULL,"
         " createdAt TEXT NOT NULL,"
         " updatedAt TEXT NOT NULL,"
         " rejectionReason TEXT,"
         " decidedById TEXT,"
         " decidedAt TEXT);"
         "CREATE INDEX room_bookings_by_room_day ON room_bookings(room, \"date\");"
         "CREATE INDEX room_bookings_by_booker ON room_bookings(bookedById);"},
        {6, "calendar_feeds",
         // revision counts the changes of a booking or room booking (the
         // SEQUENCE of its calendar event): every UPDATE of the row adds one,
         // whichever code makes it. The trigger's own UPDATE changes revision
         // and so does not count again (nor do recursive triggers run).
         // calendar_feed_tokens keeps one feed per account, by the SHA-256 of
         // its secret (hex) only.
         "ALTER TABLE bookings ADD COLUMN revision INTEGER NOT NULL DEFAULT 0;"
         "ALTER TABLE room_bookings ADD COLUMN revision INTEGER NOT NULL DEFAULT 0;"
         "CREATE TRIGGER bookings_revision AFTER UPDATE ON bookings FOR EACH ROW WHEN NEW.revision = OLD.revision"
         " BEGIN UPDATE bookings SET revision = OLD.revision + 1 WHERE id = NEW.id; END;"
         "CREATE TRIGGER room_bookings_revision AFTER UPDATE ON room_bookings FOR EACH ROW WHEN NEW.revision = OLD.revision"
         " BEGIN UPDATE room_bookings SET revision = OLD.revision + 1 WHERE id = NEW.id; END;"
         "CREATE TABLE calendar_feed_tokens ("
         " user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,"
         " token_hash TEXT NOT NULL UNIQUE,"
         " created_at TEXT NOT NULL);"},
        {7, "tickets",
         // Support tickets and their conversations. Columns are named as the
         // keys of the ticket and message records; people are account ids.
         // ticket_files holds every attachment: a file uploaded to
         // /uploads/ (storedName) belongs to its uploader alone until a new
         // ticket or message takes it (ticketId, and messageId for a
         // message's); a linked picture (a GIF from the picture service) has
         // linkUrl instead and is made with its message.
         "CREATE TABLE tickets ("
         " id TEXT PRIMARY KEY,"
         " title TEXT NOT NULL,"
         " description TEXT NOT NULL,"
         " status TEXT NOT NULL CHECK (status IN ('OPEN', 'IN_PROGRESS', 'WAITING_USER', 'WAITING_ADMIN', 'RESOLVED',"
         " 'CLOSED')),"
         " priority TEXT NOT NULL CHECK (priority IN ('LOW', 'MEDIUM', 'HIGH', 'URGENT')),"
         " category TEXT NOT NULL CHECK (category IN ('BUG', 'FEATURE_REQUEST', 'QUESTION', 'IMPROVEMENT', 'OTHER')),"
         " platform TEXT CHECK (platform IN ('WINDOWS', 'LINUX', 'MACOS', 'ANDROID', 'IOS', 'WEB')),"
         " deviceInfo TEXT,"
         " createdById TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
         " assignedToId TEXT REFERENCES users(id) ON DELETE SET NULL,"
         " createdAt TEXT NOT NULL,"
         " updatedAt TEXT NOT NULL,"
         " closedAt TEXT);"
         "CREATE INDEX tickets_by_creator ON tickets(createdById);"
         "CREATE TABLE ticket_messages ("
         " id TEXT PRIMARY KEY,"
         " ticketId TEXT NOT NULL REFERENCES tickets(id) ON DELETE CASCADE,"
         " authorId TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
         " content TEXT NOT NULL,"
         " isInternal INTEGER NOT NULL DEFAULT 0,"
         " readAt TEXT,"
         " createdAt TEXT NOT NULL,"
         " updatedAt TEXT NOT NULL);"
         "CREATE INDEX ticket_messages_by_ticket ON ticket_messages(ticketId, createdAt);"
         "CREATE TABLE ticket_files ("
         " id TEXT PRIMARY KEY,"
         " storedName TEXT UNIQUE,"
         " linkUrl TEXT,"
         " fileName TEXT NOT NULL,"
         " fileSize INTEGER NOT NULL,"
         " mimeType TEXT NOT NULL,"
         " uploadedById TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
         " ticketId TEXT REFERENCES tickets(id) ON DELETE CASCADE,"
         " messageId TEXT REFERENCES ticket_messages(id) ON DELETE CASCADE,"
         " position INTEGER NOT NULL DEFAULT 0,"
         " createdAt TEXT NOT NULL,"
         " CHECK ((storedName IS NULL) <> (linkUrl IS NULL)));"
         "CREATE INDEX ticket_files_by_ticket ON ticket_files(ticketId, messageId);"},
        {8, "bookings_in_list_order",
         // Lists are ordered by day, start time and creation: with all three in
         // the index they are read in order, without sorting every row.
         "DROP INDEX bookings_by_date;"
         "CREATE INDEX bookings_by_date ON bookings(\"date\", startTime, createdAt);"},
        {9, "list_changes", list_changes_sql()},
    };
    return list;
}

}  // namespace nimbrel::db
