// Demo tickets: the demo accounts' conversations with support in every
// status, with a picture, a PDF and a text file among their files.
#include "accounts/users.h"
#include "tickets/tickets.h"

#include <sodium.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace nimbrel::tickets {

namespace {

// The server_meta row that marks the tickets as added. With a different text here, a database that
// already has them would get a second set.
constexpr std::string_view ticket_demo_key = "demo_tickets_seeded";

// Always UTC and of one fixed width, so comparing two of these texts as strings also compares
// their times. message() relies on that in its UPDATE.
std::string iso_minutes_ago(int minutes) {
    const std::time_t t = std::time(nullptr) - static_cast<std::time_t>(minutes) * 60;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
    return text;
}

// The CRC-32 that PNG chunks carry, one table lookup per byte. The usual check text "123456789"
// gives 0xCBF43926.
std::uint32_t crc32_of(std::string_view bytes) {
    // Built on the first call and kept; C++ makes the initialization of a local static happen once
    // even with several threads.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Highest byte first, as PNG and the zlib checksum need it: 48 becomes 00 00 00 30.
void put32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The length counts the data alone while the checksum covers the type as well: IHDR has a length
// of 13 and a checksum over 17 bytes. An empty chunk such as IEND still gets a checksum, over its
// type.
void png_chunk(std::string& out, std::string_view type, const std::string& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::string typed = std::string(type) + data;
    out += typed;
    put32(out, crc32_of(typed));
}

// A 48x32 picture of a blue-green gradient with a white bar: a real PNG
// (one stored deflate block, so no compressor is needed).
std::string demo_png() {
    // The raw data is 32 rows of 1 + 48 * 3 bytes, 4640 in all. One stored block holds at most
    // 65535, so a much larger picture would need several blocks.
    constexpr int width = 48, height = 32;
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        for (int x = 0; x < width; ++x) {
            // Rows 13 to 18 and columns 8 to 39, which leaves 13 rows above and below and 8
            // columns on either side.
            const bool bar = y >= 13 && y < 19 && x >= 8 && x < 40;
            // The gradients stay within a byte: red ends at 20 + 47 * 2 = 114 and green at 90 + 31
            // * 4 = 214.
            raw += static_cast<char>(bar ? 255 : 20 + x * 2);
            raw += static_cast<char>(bar ? 255 : 90 + y * 4);
            raw += static_cast<char>(bar ? 255 : 200);
        }
    }
    std::string z = "\x78\x01";
    z += '\x01';  // final stored block
    // A stored block gives its length low byte first, then the same length with all bits inverted.
    // 4640 is 0x1220, so the bytes are 20 12 DF ED.
    const auto len = static_cast<std::uint16_t>(raw.size());
    z += static_cast<char>(len & 0xFF);
    z += static_cast<char>(len >> 8);
    z += static_cast<char>(~len & 0xFF);
    z += static_cast<char>((~len >> 8) & 0xFF);
    z += raw;
    // The Adler-32 checksum that closes a zlib stream. It runs over the raw bytes, not over the
    // block header, and is written highest byte first, unlike the length above.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put32(header, width);
    put32(header, height);
    // The explicit length is needed because of the zero bytes; without it the string would end
    // after the second byte and the header would be too short.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
    png_chunk(png, "IHDR", header);
    png_chunk(png, "IDAT", z);
    png_chunk(png, "IEND", "");
    return png;
}

// A one-page PDF with a line of text, its cross-reference table computed.
std::string demo_pdf() {
    const std::string stream = "BT /F1 18 Tf 72 720 Td (Nimbrel venue - network diagnostics) Tj ET";
    // The place in this array gives the object number, index 0 being object 1. References such as
    // "4 0 R" depend on it, so a new object belongs at the end.
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        // Noted before the object is written, as the table needs the byte where it begins. The
        // first is 9, the length of the "%PDF-1.4" line with its line break.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // Entry 0 is the head of the free list that the format asks for, so five objects make a table
    // of 6.
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (auto offset : offsets) {
        char line[24];
        // Each entry must be exactly 20 bytes long, which is why a space stands before the line
        // break. Offset 9 becomes ten digits, "0000000009".
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref)
        + "\n%%EOF\n";
    return pdf;
}

// 16 random bytes make 32 hex digits, and the buffer has one more place for the closing zero.
std::string random_name(std::string_view extension) {
    unsigned char random[16];
    randombytes_buf(random, sizeof random);
    char hex[33];
    sodium_bin2hex(hex, sizeof hex, random, sizeof random);
    return std::string(hex) + "." + std::string(extension);
}

// Writes the demo rows straight to the tables. ticket() and message() return the new id for the
// calls that build on it, so a ticket comes before its messages and a message before its files.
// Times are given in minutes before now, so a smaller number is later.
struct DemoSeeder {
    db::Connection& connection;
    std::filesystem::path folder;

    std::string ticket(const std::string& creator, std::string_view title, std::string_view description, std::string_view status,
                       std::string_view priority, std::string_view category, std::optional<std::string_view> platform,
                       int minutes_ago, std::optional<std::string> assignee) {
        const std::string id = accounts::new_user_id();
        db::Statement insert(connection,
                             "INSERT INTO tickets (id, title, description, status, priority, category, platform, createdById,"
                             " assignedToId, createdAt, updatedAt, closedAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const std::string created = iso_minutes_ago(minutes_ago);
        std::optional<std::string> closed;
        // An archived ticket is closed after three quarters of its age: one opened 7200 minutes
        // ago closed 1800 minutes ago.
        if (is_archived(status)) closed = iso_minutes_ago(minutes_ago / 4);
        std::optional<std::string> platform_text;
        if (platform) platform_text = std::string(*platform);
        insert.bind(1, id).bind(2, title).bind(3, description).bind(4, status).bind(5, priority).bind(6, category);
        insert.bind(7, platform_text).bind(8, creator).bind(9, assignee).bind(10, created);
        insert.bind(11, closed.value_or(created)).bind(12, closed);
        insert.run();
        return id;
    }

    std::string message(const std::string& ticket_id, const std::string& author, std::string_view content, int minutes_ago,
                        bool read, bool internal = false) {
        const std::string id = accounts::new_user_id();
        const std::string at = iso_minutes_ago(minutes_ago);
        db::Statement insert(connection,
                             "INSERT INTO ticket_messages (id, ticketId, authorId, content, isInternal, readAt, createdAt,"
                             " updatedAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        std::optional<std::string> read_at;
        // Read three minutes after it was written, but not in the future: a message from 2 minutes
        // ago counts as read now.
        if (read) read_at = iso_minutes_ago(std::max(0, minutes_ago - 3));
        insert.bind(1, id).bind(2, ticket_id).bind(3, author).bind(4, content).bind(5, internal ? 1 : 0);
        insert.bind(6, read_at).bind(7, at).bind(8, at);
        insert.run();
        // Only moves updatedAt forward. A message from 4320 minutes ago leaves a ticket that
        // closed 1800 minutes ago as it is.
        db::Statement touch(connection, "UPDATE tickets SET updatedAt = MAX(updatedAt, ?) WHERE id = ?");
        touch.bind(1, at).bind(2, ticket_id);
        touch.run();
        return id;
    }

    // Without a message id the file hangs on the ticket itself. The bytes go to the folder and the
    // row keeps both names, the random one on disk and the one people see.
    void file(const std::string& ticket_id, const std::optional<std::string>& message_id, const std::string& uploader,
              std::string_view file_name, std::string_view type, const std::string& bytes, int minutes_ago) {
        // For "diagnostics.pdf" the dot is at 11 and "pdf" remains. A name without a dot would be
        // taken whole, because npos + 1 is 0.
        std::string_view extension = file_name.substr(file_name.rfind('.') + 1);
        const std::string stored = random_name(extension);
        // The temporary stream is closed at the end of this statement, so the file is written out
        // before its row is inserted. Binary mode keeps the picture's bytes unchanged.
        std::ofstream(folder / stored, std::ios::binary) << bytes;
        db::Statement insert(connection,
                             "INSERT INTO ticket_files (id, storedName, fileName, fileSize, mimeType, uploadedById, ticketId,"
                             " messageId, createdAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, accounts::new_user_id()).bind(2, stored).bind(3, file_name);
        insert.bind(4, static_cast<std::int64_t>(bytes.size())).bind(5, type).bind(6, uploader).bind(7, ticket_id);
        insert.bind(8, message_id).bind(9, iso_minutes_ago(minutes_ago));
        insert.run();
    }
};

std::string seed_tickets(db::Connection& connection, const config::Config& config) {
    {
        db::Statement marker(connection, "SELECT 1 FROM server_meta WHERE key = ?1");
        marker.bind(1, ticket_demo_key);
        if (marker.step()) return "demo tickets present";
    }
    auto user = accounts::find_user_by_email(connection, "user");
    auto multi = accounts::find_user_by_email(connection, "multi");
    auto admin = accounts::find_user_by_email(connection, "admin");
    // Returns without setting the marker, so a later run can still add the tickets once the
    // accounts are there.
    if (!user || !multi || !admin) return "no demo tickets: the demo accounts are missing";
    const std::filesystem::path folder = std::filesystem::path(config.data_dir) / "uploads";
    // Server seeds the database before it creates its uploads store, so the folder may not exist
    // yet.
    std::filesystem::create_directories(folder);
    DemoSeeder seed{connection, folder};
    const std::string& u = user->id;
    const std::string& m = multi->id;
    const std::string& a = admin->id;

    const auto open = seed.ticket(u, "Dashboard metrics not loading properly",
                                  "When I open the metrics dashboard the page keeps loading and the charts never appear.", "OPEN",
                                  "HIGH", "BUG", "WINDOWS", 90, std::nullopt);
    seed.file(open, std::nullopt, u, "dashboard.png", "image/png", demo_png(), 90);

    const auto progress = seed.ticket(u, "Badge printer at reception prints blank pages",
                                      "The visitor badges for tomorrow's group came out blank.", "IN_PROGRESS", "URGENT", "BUG",
                                      std::nullopt, 60 * 26, a);
    seed.message(progress, a, "Thanks, we are looking at the printer driver now.", 60 * 25, true);
    // The last flag makes this an internal message; it is dated five minutes after the one before.
    seed.message(progress, a, "Driver 4.2 on the reception PC; try the rollback first.", 60 * 25 - 5, true, true);
    seed.message(progress, u, "Great, the group arrives at 9:00.", 60 * 24, true);

    const auto waiting_user = seed.ticket(m, "Export bookings to Excel", "Could the booking list be exported as a spreadsheet?",
                                          "WAITING_USER", "MEDIUM", "FEATURE_REQUEST", "MACOS", 60 * 50, a);
    seed.message(waiting_user, m, "We need it for the monthly report.", 60 * 49, true);
    // Left unread, so the ticket's creator has a new answer waiting.
    seed.message(waiting_user, a, "Which columns do you need in the export?", 30, false);

    const auto waiting_admin = seed.ticket(u, "Wi-Fi drops in the Green Room", "The guest network drops every few minutes.",
                                           "WAITING_ADMIN", "HIGH", "QUESTION", "ANDROID", 60 * 6, a);
    seed.message(waiting_admin, a, "Could you send a screenshot of the network settings?", 60 * 5, true);
    const auto shot = seed.message(waiting_admin, u, "Here it is.", 60 * 4, false);
    seed.file(waiting_admin, shot, u, "network-settings.png", "image/png", demo_png(), 60 * 4);

    const auto resolved
        = seed.ticket(m, "Room display shows the wrong times", "The screen outside the Podcast Room is an hour off.", "RESOLVED",
                      "LOW", "BUG", "WEB", 60 * 24 * 5, a);
    seed.message(resolved, a, "The display had the wrong time zone; fixed. The diagnostics are attached.", 60 * 24 * 4, true);
    // A message without text, there only to carry the PDF.
    const auto report = seed.message(resolved, a, "", 60 * 24 * 4 - 1, true);
    seed.file(resolved, report, a, "diagnostics.pdf", "application/pdf", demo_pdf(), 60 * 24 * 4 - 1);
    seed.message(resolved, m, "Looks right now, thank you!", 60 * 24 * 3, true);

    const auto closed = seed.ticket(u, "Parking access for visitors", "How do visitors get into the garage?", "CLOSED", "LOW",
                                    "OTHER", std::nullopt, 60 * 24 * 12, a);
    seed.message(closed, a, "The steps for visitors are in the attached note.", 60 * 24 * 11, true);
    const auto note = seed.message(closed, a, "", 60 * 24 * 11 - 1, true);
    seed.file(closed, note, a, "parking.txt", "text/plain",
              "Visitor parking\n\n1. Ring at the barrier.\n2. Say the host's name.\n3. Park on level -1.\n", 60 * 24 * 11 - 1);

    // Written last, so a step that throws on the way does not reach the marker.
    db::Statement mark(connection, "INSERT INTO server_meta (key, value) VALUES (?1, ?2)");
    mark.bind(1, ticket_demo_key).bind(2, accounts::iso_now());
    mark.run();
    // Fixed text that seed_database returns among its lines; it has to change when a ticket is
    // added above.
    return "added 6 tickets";
}

}  // namespace

db::SeedStep demo_tickets_step(const config::Config& config) {
    // Keeps a reference to the configuration, which must outlive the step.
    return {"tickets", [&config](db::Connection& connection) { return seed_tickets(connection, config); }};
}

}  // namespace nimbrel::tickets
