// What the details of a visit booking show and allow: who may edit,
// reschedule and decide; which cards a record gives and what they hold; the
// decision buttons of each status and their dialogs; the badge holders; and
// the shared summary.
#include "screens/booking_details/booking_details_rules.h"
#include "test_main.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QTest>

using namespace nimbrel;
using namespace nimbrel::booking_details;

// Lets the status travel through QVariant, which addColumn and QFETCH rely on. The macro must
// stand at global scope, before the first use of the type in a test table.
Q_DECLARE_METATYPE(nimbrel::BookingStatus)

namespace {

// Builds a QStringList from plain literals, which keeps the tables and expected rows short. The
// literals are read as UTF-8.
QStringList strs(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << QString::fromUtf8(item);
    return out;
}

// A booking with only the basic fields filled. Names, messages, decision times, attendee list,
// attachments and questionnaire stay unset, so each test adds just what it is about. The default
// owner "u-owner" is the id that the tests use for a viewer who owns the booking.
Booking record(BookingStatus status = BookingStatus::UNDER_REVIEW, const char* owner = "u-owner")
{
    Booking b;
    b.id = QStringLiteral("bk-1234567890");
    b.date = QDateTime(QDate(2026, 12, 21), QTime(0, 0), Qt::UTC);
    b.startTime = QStringLiteral("14:30");
    b.duration = VisitDuration::TWO_HOURS;
    b.visitType = VisitType::QUORIN_TOUR;
    b.status = status;
    b.companyName = QStringLiteral("Lumen Analytics");
    b.expectedAttendees = 3;
    // An empty owner leaves createdById unset instead of storing an empty string, which is how the
    // tests get a booking that has no owner.
    if (*owner)
        b.createdById = QString::fromLatin1(owner);
    b.createdAt = QDateTime(QDate(2026, 12, 1), QTime(9, 5), Qt::UTC);
    b.updatedAt = QDateTime(QDate(2026, 12, 2), QTime(10, 15), Qt::UTC);
    return b;
}

// The id also forms the mail address, so guests with different ids differ in both. An empty
// position is left unset and not stored as blank text.
Attendee guest(const char* id, const char* name, const char* position = "")
{
    Attendee a;
    a.id = QString::fromLatin1(id);
    a.name = QString::fromLatin1(name);
    a.email = QString::fromLatin1(id) + QStringLiteral("@guest.example");
    if (*position)
        a.position = QString::fromLatin1(position);
    return a;
}

// Address, reception phone and WiFi password, in this order; fullRecord expects all three in the
// "access" card.
const Venue kVenue {
    QStringLiteral("Av. Paulista 1000"), QStringLiteral("+55 11 3500-5070"), QStringLiteral("Lighthouse5817")};

// Keeps the order of the cards, so a comparison also fails when a card has moved.
QStringList keysOf(const QList<Section>& sections)
{
    QStringList keys;
    for (const Section& s : sections)
        keys << s.key;
    return keys;
}

// Returns a pointer into the given list, so the list must stay alive and unchanged while the
// result is used; callers therefore keep it in a local variable first. Null means that the record
// gives no such card, which emptyLists checks for.
const Section* find(const QList<Section>& sections, const char* key)
{
    for (const Section& s : sections) {
        if (s.key == QLatin1String(key))
            return &s;
    }
    return nullptr;
}

// Joins each row as "label: value", so that one comparison covers the labels, the values and their
// order.
QStringList rowTexts(const QList<Row>& rows)
{
    QStringList out;
    for (const Row& r : rows)
        out << r.label + QStringLiteral(": ") + r.value;
    return out;
}

// An empty or unknown name gives no role, which is how the tables describe a viewer who is signed
// out.
std::optional<UserRole> roleOf(const QString& name)
{
    if (name == QLatin1String("ADMIN"))
        return UserRole::ADMIN;
    if (name == QLatin1String("MANAGER"))
        return UserRole::MANAGER;
    if (name == QLatin1String("USER"))
        return UserRole::USER;
    return std::nullopt;
}

} // namespace

// The rules are called directly with hand-made records, so no window, server or signed-in session
// is involved. A slot whose name ends in _data fills the table for the slot of the same name,
// which then runs once for each row.
class TestBookingDetailsRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Taken together, the rows show three separate rules. An ADMIN edits at any status, a USER
    // only their own booking while a change is asked. Rescheduling needs the owner and the status
    // NEED_RESCHEDULE. Deciding needs a MANAGER or ADMIN, owner or not, and a booking that is not
    // yet approved or cancelled.
    void permissions_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<BookingStatus>("status");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("reschedule");
        QTest::addColumn<bool>("decide");
        QTest::newRow("owner USER, change asked")
            << "USER" << true << BookingStatus::NEED_EDIT << true << false << false;
        QTest::newRow("other USER, change asked")
            << "USER" << false << BookingStatus::NEED_EDIT << false << false << false;
        QTest::newRow("owner USER, under review")
            << "USER" << true << BookingStatus::UNDER_REVIEW << false << false << false;
        QTest::newRow("owner MANAGER, change asked: never edits")
            << "MANAGER" << true << BookingStatus::NEED_EDIT << false << false << true;
        QTest::newRow("ADMIN, approved: edits at any time")
            << "ADMIN" << false << BookingStatus::APPROVED << true << false << false;
        // The one row where all three are allowed: the role opens editing and deciding, ownership
        // together with the status opens rescheduling.
        QTest::newRow("owner ADMIN, reschedule asked")
            << "ADMIN" << true << BookingStatus::NEED_RESCHEDULE << true << true << true;
        QTest::newRow("owner USER, reschedule asked")
            << "USER" << true << BookingStatus::NEED_RESCHEDULE << false << true << false;
        // The same status without ownership: the manager may still decide but not reschedule.
        QTest::newRow("other MANAGER, reschedule asked")
            << "MANAGER" << false << BookingStatus::NEED_RESCHEDULE << false << false << true;
        QTest::newRow("MANAGER, created") << "MANAGER" << false << BookingStatus::CREATED << false << false << true;
        QTest::newRow("MANAGER, cancelled")
            << "MANAGER" << false << BookingStatus::CANCELLED << false << false << false;
        // The viewer's id matches the owner here, so this row shows that ownership alone gives no
        // rights without a role.
        QTest::newRow("signed out") << "" << true << BookingStatus::NEED_RESCHEDULE << false << false << false;
    }
    void permissions()
    {
        QFETCH(QString, role);
        QFETCH(bool, owner);
        QFETCH(BookingStatus, status);
        const Booking b = record(status);
        // "u-owner" equals the default owner in record(), and "u-other" matches no booking.
        const Viewer viewer {roleOf(role), owner ? QStringLiteral("u-owner") : QStringLiteral("u-other")};
        QTEST(canEdit(b, viewer), "edit");
        QTEST(canReschedule(b, viewer), "reschedule");
        QTEST(showsDecisions(b, viewer), "decide");
    }

    // A booking without an owner is nobody's to edit or reschedule as owner.
    void noOwnerIsNobodysBooking()
    {
        // Both the booking's owner and the viewer's id are missing here. A plain comparison could
        // take two missing ids for a match, and then each such booking would belong to such a
        // viewer.
        const Booking b = record(BookingStatus::NEED_RESCHEDULE, "");
        QVERIFY(!canReschedule(b, {UserRole::USER, QString()}));
        QVERIFY(!canEdit(record(BookingStatus::NEED_EDIT, ""), {UserRole::USER, QString()}));
    }

    void cardsOfAStatus_data()
    {
        QTest::addColumn<BookingStatus>("status");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("keys");
        // These five cards appear even for the sparse booking from record(). The other rows add to
        // them: a notice goes right after the stepper, while access and metadata go to the end.
        const QStringList base = strs({"stepper", "requester", "organization", "engagement", "visit"});
        QTest::newRow("under review, USER") << BookingStatus::UNDER_REVIEW << "USER" << base;
        QTest::newRow("change asked") << BookingStatus::NEED_EDIT << "USER"
                                      << strs({"stepper", "editRequest", "requester", "organization", "engagement",
                                             "visit"});
        QTest::newRow("reschedule asked")
            << BookingStatus::NEED_RESCHEDULE << "USER"
            << strs({"stepper", "rescheduleRequest", "requester", "organization", "engagement", "visit"});
        QTest::newRow("approved, ADMIN") << BookingStatus::APPROVED << "ADMIN"
                                         << strs({"stepper", "requester", "organization", "engagement", "visit",
                                                "access", "metadata"});
        // record() sets no reason, and without one a cancelled booking gets no notice. The two
        // request statuses above differ: they get their card even without a message, as the texts
        // in notices show.
        QTest::newRow("cancelled without reason: no box") << BookingStatus::CANCELLED << "MANAGER" << base;
    }
    // The viewer owns the booking in each row, so only the status and the role vary.
    void cardsOfAStatus()
    {
        QFETCH(BookingStatus, status);
        QFETCH(QString, role);
        QTEST(keysOf(sections(record(status), {roleOf(role), QStringLiteral("u-owner")}, kVenue)), "keys");
    }

    // Every card of a full record, with the rows that apply and in order.
    void fullRecord()
    {
        // Each optional field is filled so that every kind of card but the notices appears at
        // once. APPROVED is needed for the access card and for the approval time in the metadata.
        Booking b = record(BookingStatus::APPROVED);
        b.requesterName = QStringLiteral("Mia Jensen");
        b.employeeId = QStringLiteral("E-778");
        b.vertical = ZelvanVertical::RETAIL_CPG;
        b.organizationName = QStringLiteral("Lumen Analytics");
        b.organizationType = OrganizationType::OTHER;
        b.organizationTypeOther = QStringLiteral("Foundation");
        b.organizationDescription = QStringLiteral("  ");
        b.engagementType = EngagementType::INNOVATION_EXCHANGE;
        b.objectiveInterest = QStringLiteral("Retail analytics");
        b.targetAudience = QList<TargetAudience> {TargetAudience::MIDDLE_MANAGEMENT, TargetAudience::EXECUTIVES};
        // The keys are given out of order, but QJsonObject keeps them sorted, so the rows come as
        // q1, q2, q3. The value 4 is a number and must still be shown as text.
        b.questionnaireAnswers = QJsonDocument::fromJson(R"({"q2":"Two","q1":"One","q3":4})").object();
        b.venue = QStringLiteral("Main hall");
        b.eventType = EventType::PARTNER;
        b.partnerName = QStringLiteral("Orbit");
        b.attachHeadApproval = true;
        // Two images with a document between them, one with its extension in capitals. This lets
        // the checks below tell the position in the list from the position among the images.
        b.attachments = strs({"http://h/uploads/a.png", "http://h/uploads/b.pdf", "http://h/uploads/c.JPG"});
        Attendee a = guest("g1", "Ada Lovelace", "CTO");
        a.yearsWorkingWithZelvan = 4;
        a.zelvanSupporter = ZelvanSupporter::SUPPORTER;
        // The blanks around the link are there to be trimmed; the expected profile further down
        // has none.
        a.linkedinProfile = QStringLiteral(" https://linkedin.example/ada ");
        b.attendees = QList<Attendee> {a};
        b.additionalNotes = QStringLiteral("Bring the demo kit.");
        b.approvedAt = QDateTime(QDate(2026, 12, 3), QTime(8, 0), Qt::UTC);

        // This administrator is not the owner, so none of the cards expected here depends on
        // owning the booking.
        const auto all = sections(b, {UserRole::ADMIN, QStringLiteral("u-x")}, kVenue);
        QCOMPARE(keysOf(all),
            (strs({"stepper", "requester", "organization", "engagement", "questionnaire", "visit", "eventDeal",
                "attachments", "attendees", "notes", "access", "metadata"})));
        // The labels are made from the enum names word by word, so RETAIL_CPG reads "Retail Cpg"
        // and the abbreviation is not kept in capitals.
        QCOMPARE(rowTexts(find(all, "requester")->rows),
            (strs({"Name: Mia Jensen", "Employee ID: E-778", "Vertical: Retail Cpg"})));
        // A description of blanks is left out.
        QCOMPARE(rowTexts(find(all, "organization")->rows),
            (strs({"Organization: Lumen Analytics", "Type: Other", "Type (Other): Foundation"})));
        QCOMPARE(rowTexts(find(all, "engagement")->rows),
            (strs({"Engagement Type: Innovation Exchange", "Visit Type: Quorin Tour",
                "Objective / Interest: Retail analytics"})));
        QCOMPARE(find(all, "engagement")->chips, (strs({"Middle Management", "Executives"})));
        QCOMPARE(rowTexts(find(all, "questionnaire")->rows), (strs({"q1: One", "q2: Two", "q3: 4"})));
        // The date is stored as midnight UTC and must read December 21 wherever the test runs.
        // Converting it to local time would give December 20 in zones west of UTC.
        QCOMPARE(rowTexts(find(all, "visit")->rows),
            (strs({"Date: Monday, December 21, 2026", "Time: 14:30", "Duration: Two Hours", "Visit Type: Quorin Tour",
                "Expected Attendees: 3 people", "Venue: Main hall"})));
        QCOMPARE(rowTexts(find(all, "eventDeal")->rows),
            (strs({"Event Type: Partner", "Partner: Orbit", "Attach Head Approval: Required"})));
        const Section* files = find(all, "attachments");
        QCOMPARE(files->title, QStringLiteral("Attachments (3)"));
        // The image index counts images only: a.png is 0, b.pdf is no image and is passed over,
        // and c.JPG gets 1 although it stands at position 2 in the list. The capital extension
        // must still count as an image.
        QCOMPARE(files->attachments.at(0).imageIndex, 0);
        QVERIFY(!files->attachments.at(1).image);
        QCOMPARE(files->attachments.at(2).imageIndex, 1);
        QCOMPARE(files->attachments.at(1).fileName, QStringLiteral("b.pdf"));
        const Section* guests = find(all, "attendees");
        QCOMPARE(guests->title, QStringLiteral("Attendees (1)"));
        QCOMPARE(rowTexts(guests->attendees.at(0).rows),
            (strs({"Position: CTO", "Supporter Level: Supporter", "Years Working with Zelvan: 4 years"})));
        QCOMPARE(guests->attendees.at(0).linkedinProfile, QStringLiteral("https://linkedin.example/ada"));
        QCOMPARE(find(all, "notes")->text, QStringLiteral("Bring the demo kit."));
        // The address, the phone and the password come from kVenue. The network name and the
        // check-in line do not, so they stay the same for a different venue.
        QCOMPARE(rowTexts(find(all, "access")->rows),
            (strs(
                {"WiFi Network: Quorin-Guest", "WiFi Password: Lighthouse5817", "Location: Nimbrel - Av. Paulista 1000",
                    "Check-in: Please arrive 15 minutes early", "Reception: +55 11 3500-5070"})));
        const QStringList meta = rowTexts(find(all, "metadata")->rows);
        // The size is checked first, because at() with an index past the end would stop the
        // program instead of failing the test.
        QCOMPARE(meta.size(), 4);
        // Only the start is compared; the clock time after the dash is left open.
        QVERIFY(meta.at(2).startsWith(QLatin1String("Approved: Dec 3, 2026 - ")));
        // Just the first eight characters of the id are shown: "bk-1234567890" becomes "bk-12345".
        QCOMPARE(meta.at(3), QStringLiteral("ID: bk-12345"));
    }

    void notices_data()
    {
        QTest::addColumn<BookingStatus>("status");
        QTest::addColumn<QString>("message"); // the reason or the manager's message; "-" none
        QTest::addColumn<bool>("stamped");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("footerStart");
        QTest::newRow("cancelled") << BookingStatus::CANCELLED << "Venue closed" << true << "Cancellation Reason"
                                   << "Venue closed"
                                   << "Cancelled on Dec 4, 2026 - ";
        // A cancelled booking without a time keeps its reason but has no footer, so the footer
        // depends on the time alone.
        QTest::newRow("cancelled, no time")
            << BookingStatus::CANCELLED << "Venue closed" << false << "Cancellation Reason"
            << "Venue closed"
            << "";
        QTest::newRow("rejected") << BookingStatus::NOT_APPROVED << "Too many guests" << true << "Rejection Reason"
                                  << "Too many guests"
                                  << "Rejected on Dec 4, 2026 - ";
        QTest::newRow("change asked") << BookingStatus::NEED_EDIT << "Add the agenda" << false
                                      << "Change request from manager"
                                      << "Add the agenda"
                                      << "";
        // "-" leaves the message unset, while the reschedule row below sets it to an empty string.
        // Both must fall back to the standard sentence of their status.
        QTest::newRow("change asked without words")
            << BookingStatus::NEED_EDIT << "-" << false << "Change request from manager"
            << "Please review and make the necessary changes to this booking."
            << "";
        QTest::newRow("reschedule without words")
            << BookingStatus::NEED_RESCHEDULE << "" << false << "Manager requested reschedule"
            << "Please reschedule this booking to a different date/time."
            << "";
    }
    void notices()
    {
        QFETCH(BookingStatus, status);
        QFETCH(QString, message);
        QFETCH(bool, stamped);
        Booking b = record(status);
        const auto when = QDateTime(QDate(2026, 12, 4), QTime(12, 0), Qt::UTC);
        // All four fields get the same text, so the message cannot show which field was read; it
        // is the title that shows the status was told apart.
        if (message != QLatin1String("-")) {
            b.cancellationReason = message;
            b.rejectionReason = message;
            b.editRequestMessage = message;
            b.rescheduleRequestMessage = message;
        }
        // Both times are set whatever the status, so the footer's wording must follow from the
        // status and not from which time is present.
        if (stamped) {
            b.cancelledAt = when;
            b.rejectedAt = when;
        }
        const auto all = sections(b, {UserRole::USER, QStringLiteral("u-owner")}, kVenue);
        // The notice stands right after the stepper, at index 1. All rows of the table give a
        // notice, so the index can be fixed.
        QCOMPARE(all.at(1).kind, Section::Kind::Notice);
        QTEST(all.at(1).title, "title");
        QTEST(all.at(1).text, "text");
        QFETCH(QString, footerStart);
        // Every string starts with an empty one, so startsWith alone would accept any footer where
        // none is expected. The empty case is therefore checked on its own.
        QVERIFY2(footerStart.isEmpty() ? all.at(1).footer.isEmpty() : all.at(1).footer.startsWith(footerStart),
            qPrintable(all.at(1).footer));
    }

    // An empty questionnaire says so; an attendee list that is empty gives no card.
    void emptyLists()
    {
        Booking b = record();
        // Set but empty is not the same as unset: record() leaves the questionnaire out and gets
        // no such card, as cardsOfAStatus shows, while an empty object gives the card with a
        // sentence in it.
        b.questionnaireAnswers = QJsonObject();
        b.attendees = QList<Attendee>();
        b.attachments = QStringList();
        // Without an engagement type the row is kept and reads "Not specified", unlike the empty
        // lists, whose cards disappear.
        b.engagementType.reset();
        const auto all = sections(b, {UserRole::USER, QString()}, kVenue);
        QCOMPARE(find(all, "questionnaire")->text, QStringLiteral("No questionnaire answers available"));
        QVERIFY(!find(all, "attendees"));
        QVERIFY(!find(all, "attachments"));
        QCOMPARE(find(all, "engagement")->rows.at(0).value, QStringLiteral("Not specified"));
    }

    // While a booking waits for its first decision, the two rows offer five buttons. Once a change
    // or a new date has been asked for, only rejecting and cancelling are left, and an approved
    // booking has none. The order within a row is part of what is checked.
    void decisionButtons_data()
    {
        QTest::addColumn<BookingStatus>("status");
        QTest::addColumn<QStringList>("rows"); // the labels of each row, joined by "|"
        QTest::newRow("created") << BookingStatus::CREATED
                                 << strs({"Change Request|Need Reschedule|Cancel", "Not Approve|Approve"});
        QTest::newRow("under review") << BookingStatus::UNDER_REVIEW
                                      << strs({"Change Request|Need Reschedule|Cancel", "Not Approve|Approve"});
        QTest::newRow("change asked") << BookingStatus::NEED_EDIT << strs({"Not Approve|Cancel"});
        QTest::newRow("reschedule asked") << BookingStatus::NEED_RESCHEDULE << strs({"Not Approve|Cancel"});
        QTest::newRow("approved") << BookingStatus::APPROVED << QStringList();
    }
    void decisionButtons()
    {
        QFETCH(BookingStatus, status);
        QStringList rows;
        for (const auto& row : actionRows(status)) {
            // The buttons of one row are joined into one string, so moving a button to the other
            // row fails the test even if the overall order stays the same.
            QStringList labels;
            for (Action a : row)
                labels << actionLabel(a);
            rows << labels.join(QLatin1Char('|'));
        }
        QTEST(rows, "rows");
    }

    // Only the reject and cancel reasons are required; approve asks nothing.
    void dialogs()
    {
        // No dialog at all is the sign that an action needs no input, so callers must check the
        // result before they read from it.
        QVERIFY(!dialogFor(Action::Approve));
        const auto reject = dialogFor(Action::Reject);
        // The first half guards the second: a missing dialog fails the test here instead of being
        // read below.
        QVERIFY(reject && reject->required);
        QCOMPARE(reject->confirm, QStringLiteral("Not Approve"));
        QCOMPARE(reject->missingText, QStringLiteral("Please provide a rejection reason"));
        QCOMPARE(dialogFor(Action::Cancel)->missingText, QStringLiteral("Please provide a cancellation reason"));
        QVERIFY(!dialogFor(Action::RequestEdit)->required);
        QCOMPARE(dialogFor(Action::RequestReschedule)->title, QStringLiteral("Request Reschedule"));
        // The prefix ends with a colon and a space, ready for the error text to follow.
        QCOMPARE(outcomeOf(Action::Cancel).failurePrefix, QStringLiteral("Error cancelling booking: "));
        // Each key is turned into an action and back. If two keys led to the same action, one of
        // them would come back changed and fail.
        for (const char* key : {"approve", "reject", "cancel", "reschedule", "edit"})
            QCOMPARE(actionKey(*actionFromKey(QString::fromLatin1(key))), QString::fromLatin1(key));
        // An unknown key gives no action instead of falling back to one of the five.
        QVERIFY(!actionFromKey(u"delete"));
    }

    // A holder is written as name/position/person id. The requester comes first with the fixed
    // position "Requester" and the owner's id, followed by the guests in list order.
    void badges_data()
    {
        QTest::addColumn<QString>("requester");
        QTest::addColumn<int>("guests");
        QTest::addColumn<QStringList>("holders");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("requester and two guests")
            << "Mia Jensen" << 2 << strs({"Mia Jensen/Requester/u-owner", "Guest 1/Buyer/g1", "Guest 2/Buyer/g2"})
            << "Swipe to see all 3 badges";
        // The subtitle depends only on the number of badges, so a single badge gets this text even
        // when it belongs to a guest.
        QTest::newRow("one guest, no requester")
            << "" << 1 << strs({"Guest 1/Buyer/g1"}) << "Print badge for requester";
        QTest::newRow("nobody") << "" << 0 << QStringList() << "";
    }
    void badges()
    {
        QFETCH(QString, requester);
        QFETCH(int, guests);
        Booking b = record(BookingStatus::APPROVED);
        // An empty name in the table leaves requesterName unset, and then the requester gets no
        // badge.
        if (!requester.isEmpty())
            b.requesterName = requester;
        QList<Attendee> list;
        // Numbered from 1 to match the expected names; with 0 guests the list is set but empty.
        // The qPrintable texts live until the end of the statement, which is long enough because
        // guest() copies them.
        for (int i = 1; i <= guests; ++i)
            list << guest(
                qPrintable(QStringLiteral("g%1").arg(i)), qPrintable(QStringLiteral("Guest %1").arg(i)), "Buyer");
        b.attendees = list;
        QStringList holders;
        const auto all = badgeHolders(b);
        for (const auto& h : all)
            holders << h.name + QLatin1Char('/') + h.position + QLatin1Char('/') + h.personId;
        QTEST(holders, "holders");
        QTEST(badgeSubtitle(all.size()), "subtitle");
    }

    // The requester without an owner id is the "CREATOR".
    void requesterWithoutOwner()
    {
        // With no owner id to put on the badge, the requester still needs a person id; in badges,
        // where the owner is set, the same field holds "u-owner".
        Booking b = record(BookingStatus::APPROVED, "");
        b.requesterName = QStringLiteral("Mia Jensen");
        QCOMPARE(badgeHolders(b).at(0).personId, QStringLiteral("CREATOR"));
    }

    void shareText()
    {
        Booking b = record(BookingStatus::UNDER_REVIEW);
        b.engagementType = EngagementType::HACKATHON;
        // Two guests give "Attendees: 3", since the requester is counted as well. The 3 does not
        // come from expectedAttendees: that is also 3 in the table below, where a booking without
        // guests gives 1.
        b.attendees = QList<Attendee> {guest("g1", "Ada"), guest("g2", "Bob")};
        // The hour has one digit here and is padded to "09:05" in the shared text.
        b.startTime = QStringLiteral("9:05");
        // The namespace is needed because this slot has the same name and would hide the function.
        // The base address ends in a slash, and the link must still have just one before the "#".
        // Unlike the metadata card, the link carries the full id.
        const auto text = booking_details::shareText(b, QStringLiteral("https://app.example/"));
        QVERIFY(text);
        QCOMPARE(*text,
            QStringLiteral("📅 Quorin Scheduler - Booking Details\n\nHACKATHON\nLumen Analytics\n\n"
                           "📍 Date: Monday, December 21, 2026\n🕐 Time: 09:05\n⏱️ Duration: 2 hour(s)\n"
                           "👥 Attendees: 3\n\nStatus: UNDER REVIEW\n\n"
                           "View full details: https://app.example/#/app/booking/bk-1234567890\n\n"
                           "---\nQuorin Scheduler\nEnterprise Office Visit Management\n"));
        QCOMPARE(shareSubject(b), QStringLiteral("Booking: Lumen Analytics - Monday, December 21, 2026"));
    }

    void shareTextEdges_data()
    {
        QTest::addColumn<QString>("startTime");
        QTest::addColumn<bool>("eightHours");
        // The text is only searched for one part, so each row can check a single detail. An empty
        // value stands for the case where shareText returns nothing.
        QTest::addColumn<QString>("contains"); // empty: nothing can be shared
        QTest::newRow("eight hours") << "10:00" << true << "⏱️ Duration: 8 hour(s)\n";
        // The line breaks are part of the search, so "Visit" must stand alone on the heading line
        // where the engagement type would be.
        QTest::newRow("no engagement type") << "10:00" << false << "Details\n\nVisit\n";
        QTest::newRow("no attendees count the requester") << "10:00" << false << "👥 Attendees: 1\n";
        QTest::newRow("a time without minutes") << "10" << false << "";
        QTest::newRow("a time that is no number") << "ten:00" << false << "";
        // Hours run from 0 to 23, so 24:00 is refused and not taken as midnight.
        QTest::newRow("an hour out of range") << "24:00" << false << "";
    }
    void shareTextEdges()
    {
        QFETCH(QString, startTime);
        QFETCH(bool, eightHours);
        QFETCH(QString, contains);
        Booking b = record();
        b.startTime = startTime;
        // Without this the duration stays at the two hours from record().
        if (eightHours)
            b.duration = VisitDuration::EIGHT_HOURS;
        const auto text = booking_details::shareText(b, QStringLiteral("http://127.0.0.1:7777"));
        // Checks first whether there is a text at all. The rows with an unusable time end here,
        // and the search below runs only when there is something to search.
        QCOMPARE(text.has_value(), !contains.isEmpty());
        if (text)
            QVERIFY2(text->contains(contains), qPrintable(*text));
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestBookingDetailsRules)
#include "tst_booking_details_rules.moc"
