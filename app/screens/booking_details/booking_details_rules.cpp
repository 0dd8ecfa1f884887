/*
 * Turns a booking, its viewer and the venue data into the plain values a details screen shows:
 * cards, permissions, decision buttons, dialog and outcome texts, badge holders and a share text.
 * The functions are free and store nothing between calls, so a changed booking just means calling
 * them again. `sections` builds the cards top to bottom from small helpers that leave out unset
 * values. Decisions run on `Action`: `showsDecisions` tests the viewer, `actionRows` lists what a
 * status offers, and `actionKey` and `actionFromKey` carry an action across as text and back.
 */
#include "booking_details_rules.h"

#include "utils/file_utils.h"
#include "utils/us_english.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonValue>

namespace nimbrel::booking_details {

namespace {

// Decodes as UTF-8, which the emoji in `shareText` need to come through intact.
QString L(const char* text)
{
    return QString::fromUtf8(text);
}

// Null, empty and blank text all count as not filled. The test trims a copy only, so callers that
// go on to show the value show it with its original spacing.
bool filled(const std::optional<QString>& text)
{
    return text && !text->trimmed().isEmpty();
}

// A questionnaire answer as text: a text as it is, anything else as JSON.
QString answerText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    // Whole numbers lose their fraction: 4.0 reads "4", while 2.5 stays "2.5".
    case QJsonValue::Double:
        return QString::number(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // The caller still adds a row for a null answer, so the question stays listed with an empty
    // text.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QString();
    // QJsonDocument wraps only an array or an object, which is why the scalar types are turned
    // into text by hand above. Compact form keeps the answer on one line.
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return QString();
}

// Builds a card that holds one message instead of rows. An empty footer means there is no moment
// to tell.
Section notice(
    const QString& key, const QString& title, const QString& text, const QString& footer, const QString& tone)
{
    Section s;
    s.kind = Section::Kind::Notice;
    s.key = key;
    s.title = title;
    s.text = text;
    s.footer = footer;
    s.tone = tone;
    return s;
}

// Starts a card without rows; the caller appends them and then the card itself. Appending to the
// card after it was added to the list would change only the local copy.
Section rowsSection(const QString& key, const QString& title)
{
    Section s;
    s.kind = Section::Kind::Rows;
    s.key = key;
    s.title = title;
    return s;
}

// Name and email are copied as they are; every other detail becomes a row only when it is set, so
// two attendees can have different numbers of rows. The order of the calls below is the order of
// the rows.
AttendeeCard attendeeCard(const Attendee& a)
{
    AttendeeCard card;
    card.name = a.name;
    card.email = a.email;
    // Captures the card by reference, so each call appends straight to the card that is returned.
    const auto add = [&card](const char* key, const char* icon, const char* label, const std::optional<QString>& v) {
        if (filled(v))
            card.rows.append({L(key), L(icon), L(label), *v});
    };
    add("position", "work", "Position", a.position);
    add("role", "assignment_ind", "Role", a.role);
    if (a.zelvanSupporter)
        card.rows.append({L("supporter"), L("thumb_up"), L("Supporter Level"), displayName(*a.zelvanSupporter)});
    // Tests whether a value is present, not whether it is above zero: 0 gives the row "0 years",
    // and only an unset value gives none.
    if (a.yearsWorkingWithZelvan)
        card.rows.append({L("years"), L("history"), L("Years Working with Zelvan"),
            QString::number(*a.yearsWorkingWithZelvan) + L(" years")});
    add("understanding", "lightbulb", "Understanding of Zelvan", a.understandingOfZelvan);
    add("focusAreas", "center_focus_strong", "Focus Areas", a.focusAreas);
    add("education", "school", "Educational Qualification", a.educationalQualification);
    add("career", "trending_up", "Career Background", a.careerBackground);
    // The profile address gets its own field instead of a row, and is trimmed because it is an
    // address to open rather than text to read.
    if (filled(a.linkedinProfile))
        card.linkedinProfile = a.linkedinProfile->trimmed();
    return card;
}

} // namespace

// Converts to the viewer's zone first: 18:05 UTC on March 5, 2025 reads "Mar 5, 2025 - 20:05" two
// hours east of UTC. Use it for moments, and `dayText` for visit days.
QString stampText(const QDateTime& moment)
{
    return usEnglish().toString(moment.toLocalTime(), QStringLiteral("MMM d, yyyy - HH:mm"));
}

// Midnight UTC on March 5, 2025 reads "Wednesday, March 5, 2025" everywhere; a conversion to local
// time would show March 4 to a viewer west of UTC.
QString dayText(const QDateTime& date)
{
    // A visit's day is the calendar date the server wrote, whatever the viewer's zone.
    return usEnglish().toString(date.date(), QStringLiteral("dddd, MMMM d, yyyy"));
}

// The order of the appends is the order on screen. Each card needs a key of its own that stays the
// same from call to call, because the list model matches old and new cards by kind and key. The
// requester, organization, engagement and visit cards are added for every booking, the first two
// even when they have no rows; the later ones depend on the data, the status or the viewer.
QList<Section> sections(const Booking& b, const Viewer& viewer, const Venue& venue)
{
    QList<Section> out;

    // Carries only its kind and key; the status it stands for is not part of the section.
    Section stepper;
    stepper.kind = Section::Kind::Stepper;
    stepper.key = L("stepper");
    out.append(stepper);

    // Each of the four notices is tied to a different status, so at most one appears. This one and
    // the rejection also need a stored reason, and their footer stays empty when the moment is not
    // known.
    if (b.status == BookingStatus::CANCELLED && b.cancellationReason)
        out.append(notice(L("cancellation"), L("Cancellation Reason"), *b.cancellationReason,
            b.cancelledAt ? L("Cancelled on ") + stampText(*b.cancelledAt) : QString(), L("danger")));
    if (b.status == BookingStatus::NOT_APPROVED && b.rejectionReason)
        out.append(notice(L("rejection"), L("Rejection Reason"), *b.rejectionReason,
            b.rejectedAt ? L("Rejected on ") + stampText(*b.rejectedAt) : QString(), L("danger")));
    // A request from the manager is shown even without a message, since the status alone asks the
    // owner to act; a blank message gives way to the standard sentence.
    if (b.status == BookingStatus::NEED_EDIT)
        out.append(notice(L("editRequest"), L("Change request from manager"),
            filled(b.editRequestMessage) ? *b.editRequestMessage
                                         : L("Please review and make the necessary changes to this booking."),
            QString(), L("warning")));
    if (b.status == BookingStatus::NEED_RESCHEDULE)
        out.append(notice(L("rescheduleRequest"), L("Manager requested reschedule"),
            filled(b.rescheduleRequestMessage) ? *b.rescheduleRequestMessage
                                               : L("Please reschedule this booking to a different date/time."),
            QString(), L("warning")));

    Section requester = rowsSection(L("requester"), L("Requester Information"));
    if (filled(b.requesterName))
        requester.rows.append({L("name"), L("person"), L("Name"), *b.requesterName});
    if (filled(b.employeeId))
        requester.rows.append({L("employeeId"), L("badge"), L("Employee ID"), *b.employeeId});
    if (b.vertical)
        requester.rows.append({L("vertical"), L("category"), L("Vertical"), displayName(*b.vertical)});
    out.append(requester);

    Section organization = rowsSection(L("organization"), L("Organization Information"));
    if (filled(b.organizationName))
        organization.rows.append({L("organization"), L("business"), L("Organization"), *b.organizationName});
    if (b.organizationType)
        organization.rows.append({L("organizationType"), L("domain"), L("Type"), displayName(*b.organizationType)});
    if (filled(b.organizationTypeOther))
        organization.rows.append(
            {L("organizationTypeOther"), L("more_horiz"), L("Type (Other)"), *b.organizationTypeOther});
    if (filled(b.organizationDescription))
        organization.rows.append(
            {L("organizationDescription"), L("description"), L("Description"), *b.organizationDescription});
    out.append(organization);

    Section engagement = rowsSection(L("engagement"), L("Engagement Details"));
    // Unlike the optional rows, this one stays when the value is unset and says so.
    engagement.rows.append({L("engagementType"), L("handshake"), L("Engagement Type"),
        b.engagementType ? displayName(*b.engagementType) : L("Not specified")});
    engagement.rows.append({L("visitType"), L("tour"), L("Visit Type"), displayName(b.visitType)});
    if (filled(b.objectiveInterest))
        engagement.rows.append({L("objectiveInterest"), L("flag"), L("Objective / Interest"), *b.objectiveInterest});
    // Chips follow the order of the stored list, and nothing merges duplicates.
    if (b.targetAudience) {
        for (TargetAudience audience : *b.targetAudience)
            engagement.chips.append(displayName(audience));
    }
    out.append(engagement);

    // An absent questionnaire gives no card, while a present but empty one gives a card with a
    // sentence in place of rows.
    if (b.questionnaireAnswers) {
        Section answers;
        answers.kind = Section::Kind::Answers;
        answers.key = L("questionnaire");
        answers.title = L("Questionnaire Answers");
        // The sorting compares text, not numbers: a key "q10" would come before "q2", so a longer
        // questionnaire needs its own ordering here. The key doubles as the row's label.
        const QJsonObject& map = *b.questionnaireAnswers;
        // QJsonObject keeps its keys sorted; the answers are keyed "q1"…"q5",
        // whose sorted order is the asked order.
        for (auto it = map.begin(); it != map.end(); ++it)
            answers.rows.append({it.key(), QString(), it.key(), answerText(it.value())});
        if (answers.rows.isEmpty())
            answers.text = L("No questionnaire answers available");
        out.append(answers);
    }

    Section visit = rowsSection(L("visit"), L("Visit Details"));
    visit.rows.append({L("date"), L("calendar_today"), L("Date"), dayText(b.date)});
    // The start time is shown just as stored, so a value that `shareText` refuses to parse still
    // appears here.
    visit.rows.append({L("time"), L("schedule"), L("Time"), b.startTime});
    visit.rows.append({L("duration"), L("timer"), L("Duration"), displayName(b.duration)});
    // The engagement card has a row with this key too: row keys tell rows apart within one card,
    // not across the whole list.
    visit.rows.append({L("visitType"), L("tour"), L("Visit Type"), displayName(b.visitType)});
    // The planned head count, independent of the number of people in the attendee list.
    visit.rows.append({L("expectedAttendees"), L("groups"), L("Expected Attendees"),
        QString::number(b.expectedAttendees) + L(" people")});
    if (filled(b.venue))
        visit.rows.append({L("venue"), L("place"), L("Venue"), *b.venue});
    if (filled(b.overallTheme))
        visit.rows.append({L("theme"), L("palette"), L("Theme"), *b.overallTheme});
    out.append(visit);

    // Either the event type or the deal status opens this card. A partner name alone does not, and
    // the approval row is present whenever the card is.
    if (b.eventType || b.dealStatus) {
        Section deal = rowsSection(L("eventDeal"), L("Event & Deal Information"));
        if (b.eventType)
            deal.rows.append({L("eventType"), L("event"), L("Event Type"), displayName(*b.eventType)});
        if (filled(b.partnerName))
            deal.rows.append({L("partner"), L("handshake"), L("Partner"), *b.partnerName});
        if (b.dealStatus)
            deal.rows.append({L("dealStatus"), L("monetization_on"), L("Deal Status"), displayName(*b.dealStatus)});
        deal.rows.append({L("headApproval"), L("verified"), L("Attach Head Approval"),
            b.attachHeadApproval ? L("Required") : L("Not Required")});
        out.append(deal);
    }

    if (b.attachments && !b.attachments->isEmpty()) {
        Section files;
        files.kind = Section::Kind::Attachments;
        files.key = L("attachments");
        files.title = L("Attachments (") + QString::number(b.attachments->size()) + L(")");
        // Counts images only, so a tile's index fits a list that holds just the images in the same
        // order. For photo, document, photo the indexes are 0, -1 and 1; -1 marks a file that is
        // no image.
        int images = 0;
        for (const QString& url : *b.attachments) {
            AttachmentTile tile;
            tile.url = url;
            tile.fileName = FileUtils::getFileName(url);
            tile.image = FileUtils::isImage(url);
            tile.imageIndex = tile.image ? images++ : -1;
            files.attachments.append(tile);
        }
        out.append(files);
    }

    if (b.attendees && !b.attendees->isEmpty()) {
        Section guests;
        guests.kind = Section::Kind::Attendees;
        guests.key = L("attendees");
        guests.title = L("Attendees (") + QString::number(b.attendees->size()) + L(")");
        for (const Attendee& a : *b.attendees)
            guests.attendees.append(attendeeCard(a));
        out.append(guests);
    }

    if (b.additionalNotes && !b.additionalNotes->isEmpty()) {
        Section notes;
        notes.kind = Section::Kind::Text;
        notes.key = L("notes");
        notes.title = L("Additional Notes");
        notes.text = *b.additionalNotes;
        out.append(notes);
    }

    // Approval alone decides here; the viewer's role is not looked at. The password, address and
    // phone number come from `venue`, so the caller must have them ready before building the
    // cards.
    if (b.status == BookingStatus::APPROVED) {
        Section access;
        access.kind = Section::Kind::Access;
        access.key = L("access");
        access.title = L("Access Information");
        access.rows = {
            {L("wifiNetwork"), L("wifi"), L("WiFi Network"), L("Quorin-Guest")},
            {L("wifiPassword"), L("key"), L("WiFi Password"), venue.guestWifiPassword},
            {L("location"), L("location_on"), L("Location"), L("Nimbrel - ") + venue.address},
            {L("checkIn"), L("login"), L("Check-in"), L("Please arrive 15 minutes early")},
            {L("reception"), L("phone"), L("Reception"), venue.receptionPhone},
        };
        out.append(access);
    }

    if (viewer.role == UserRole::ADMIN) {
        Section meta = rowsSection(L("metadata"), L("Metadata"));
        // `rowsSection` set the kind to Rows; it is replaced so that this card can be told from
        // the ordinary ones.
        meta.kind = Section::Kind::Metadata;
        meta.rows.append({L("created"), L("add_circle_outline"), L("Created"), stampText(b.createdAt)});
        meta.rows.append({L("updated"), L("update"), L("Updated"), stampText(b.updatedAt)});
        if (b.approvedAt)
            meta.rows.append({L("approved"), L("check_circle_outline"), L("Approved"), stampText(*b.approvedAt)});
        // Shows the first eight characters, or the whole id if it is shorter. `shareText` uses the
        // full id, which its link needs.
        meta.rows.append({L("id"), L("fingerprint"), L("ID"), b.id.left(8)});
        out.append(meta);
    }
    return out;
}

// An administrator may edit at any status. Otherwise the viewer must have the USER role, be the
// creator, and the booking must be waiting for an edit; a manager gets no edit right, even for a
// booking of their own.
bool canEdit(const Booking& b, const Viewer& viewer)
{
    if (viewer.role == UserRole::ADMIN)
        return true;
    // The check for an empty user id keeps a viewer without an id from matching a booking whose
    // creator id is an empty string.
    return viewer.role == UserRole::USER && b.status == BookingStatus::NEED_EDIT && b.createdById
        && !viewer.userId.isEmpty() && *b.createdById == viewer.userId;
}

// Ownership counts for every role here: unlike in `canEdit`, an administrator who did not create
// the booking gets false.
bool canReschedule(const Booking& b, const Viewer& viewer)
{
    // Tests only that a role is set, not which one it is.
    return viewer.role && b.status == BookingStatus::NEED_RESCHEDULE && b.createdById && !viewer.userId.isEmpty()
        && *b.createdById == viewer.userId;
}

// Answers whether this viewer gets decisions at all. `actionRows` knows the status but not the
// viewer, so a caller needs both answers before it shows buttons.
bool showsDecisions(const Booking& b, const Viewer& viewer)
{
    return (viewer.role == UserRole::ADMIN || viewer.role == UserRole::MANAGER) && isPendingStatus(b.status);
}

// The one place where the keys are written. `actionFromKey` compares against these values, so a
// renamed key keeps working in both directions, but callers that pass the key as text must follow.
QString actionKey(Action action)
{
    switch (action) {
    case Action::Approve:
        return L("approve");
    case Action::Reject:
        return L("reject");
    case Action::Cancel:
        return L("cancel");
    case Action::RequestReschedule:
        return L("reschedule");
    case Action::RequestEdit:
        return L("edit");
    }
    return QString();
}

// Needs an exact match, including case; an unknown or empty key gives no action.
std::optional<Action> actionFromKey(QStringView key)
{
    // A new action must be added to this list as well, or its key is never recognised. The
    // compiler does not point out a missing entry here as it can in the switches.
    for (Action a : {Action::Approve, Action::Reject, Action::Cancel, Action::RequestReschedule, Action::RequestEdit}) {
        if (actionKey(a) == key)
            return a;
    }
    return std::nullopt;
}

// The outer list is the rows from top to bottom, the inner lists the buttons from left to right.
// An empty result means that the status offers no decision.
QList<QList<Action>> actionRows(BookingStatus status)
{
    switch (status) {
    case BookingStatus::CREATED:
    case BookingStatus::UNDER_REVIEW:
        return {{Action::RequestEdit, Action::RequestReschedule, Action::Cancel}, {Action::Reject, Action::Approve}};
    // The booking is back with its owner, so approving it or sending it back again is not offered,
    // only ending it.
    case BookingStatus::NEED_EDIT:
    case BookingStatus::NEED_RESCHEDULE:
        return {{Action::Reject, Action::Cancel}};
    // Named one by one instead of under a default label, so the compiler can warn when a new
    // status is not handled.
    case BookingStatus::APPROVED:
    case BookingStatus::NOT_APPROVED:
    case BookingStatus::CANCELLED:
        break;
    }
    return {};
}

// Wording for the button only, and it may differ from the key: Reject reads "Not Approve" but its
// key is "reject". Code should compare keys, not labels.
QString actionLabel(Action action)
{
    switch (action) {
    case Action::Approve:
        return L("Approve");
    case Action::Reject:
        return L("Not Approve");
    case Action::Cancel:
        return L("Cancel");
    case Action::RequestReschedule:
        return L("Need Reschedule");
    case Action::RequestEdit:
        return L("Change Request");
    }
    return QString();
}

// No value means that the action needs no dialog and can start at once. The texts are given by
// position, so a change to the order of the fields in `Dialog` must be carried through every case.
std::optional<Dialog> dialogFor(Action action)
{
    switch (action) {
    case Action::Approve:
        return std::nullopt;
    // Three parts belong together when a reason is required: the asterisk in the label, the `true`
    // flag, and the last text, which tells that the reason is missing. The optional messages below
    // have none of them.
    case Action::Reject:
        return Dialog {L("Not Approve Booking"),
            L("Permanently reject this booking request. The user will be notified."), L("Rejection Reason*"),
            L("Explain why this booking is rejected..."), L("Not Approve"), L("danger"), true,
            L("Please provide a rejection reason")};
    case Action::Cancel:
        return Dialog {L("Cancel Booking"),
            L("Cancel this booking. This can be used for approved bookings that need to be cancelled."),
            L("Cancellation Reason*"), L("Explain why this booking is cancelled..."), L("Cancel Booking"), L("danger"),
            true, L("Please provide a cancellation reason")};
    case Action::RequestReschedule:
        return Dialog {L("Request Reschedule"),
            L("Request the user to reschedule this booking to a different date/time."), L("Message (optional)"),
            L("Explain why reschedule is needed..."), L("Request Reschedule"), L("warning"), false, QString()};
    case Action::RequestEdit:
        return Dialog {L("Request Edit"), L("Request the user to make edits to this booking."), L("Message (optional)"),
            L("Explain what needs to be edited..."), L("Request Edit"), L("warning"), false, QString()};
    }
    return std::nullopt;
}

// The middle value is the tone of the first text, not of a failure: a rejection that went through
// is told in the "error" tone. The last text ends in a colon and a space so that the failure's
// detail can follow it.
Outcome outcomeOf(Action action)
{
    switch (action) {
    case Action::Approve:
        return {L("Booking approved successfully!"), L("success"), L("Error approving booking: ")};
    case Action::Reject:
        return {L("Booking rejected"), L("error"), L("Error rejecting booking: ")};
    case Action::Cancel:
        return {L("Booking cancelled"), L("error"), L("Error cancelling booking: ")};
    case Action::RequestReschedule:
        return {L("Reschedule requested successfully"), L("warning"), L("Error requesting reschedule: ")};
    case Action::RequestEdit:
        return {L("Edit requested successfully"), L("warning"), L("Error requesting edit: ")};
    }
    return {};
}

// The requester comes first, then the attendees in stored order. Nobody is merged, so a requester
// who is also listed as an attendee gets two entries. An attendee without a position gets an empty
// one.
QList<BadgeHolder> badgeHolders(const Booking& b)
{
    QList<BadgeHolder> holders;
    // Without a requester name the list starts with the attendees. A missing or empty creator id
    // is replaced by a fixed word, so this entry's id is never empty.
    if (b.requesterName && !b.requesterName->isEmpty())
        holders.append({*b.requesterName, L("Requester"),
            b.createdById && !b.createdById->isEmpty() ? *b.createdById : L("CREATOR")});
    if (b.attendees) {
        for (const Attendee& a : *b.attendees)
            holders.append({a.name, a.position.value_or(QString()), a.id});
    }
    return holders;
}

// Takes only the count: 3 gives "Swipe to see all 3 badges", and 0 gives an empty text.
QString badgeSubtitle(qsizetype holders)
{
    if (holders > 1)
        return L("Swipe to see all ") + QString::number(holders) + L(" badges");
    if (holders == 1)
        return L("Print badge for requester");
    return QString();
}

// Gives no text at all when the start time cannot be read as hour and minute, so a caller must
// test the result before sharing.
std::optional<QString> shareText(const Booking& b, const QString& webAppBaseUrl)
{
    const QStringList parts = b.startTime.split(QLatin1Char(':'));
    // Exactly two parts are accepted: "09:30" passes, "09:30:00" and "0930" do not.
    if (parts.size() != 2)
        return std::nullopt;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = parts.at(0).trimmed().toInt(&hourOk);
    const int minute = parts.at(1).trimmed().toInt(&minuteOk);
    // The two flags matter because `toInt` gives 0 for unreadable text, which would otherwise pass
    // as midnight.
    if (!hourOk || !minuteOk || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;

    QString base = webAppBaseUrl;
    // Removes every trailing slash, since the path added below starts with its own. An empty
    // address ends the loop at once.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QString status = wireName(b.status);
    status.replace(QLatin1Char('_'), QLatin1Char(' '));
    const int attendees = b.attendees ? static_cast<int>(b.attendees->size()) : 0;

    QString text;
    text += L("📅 Quorin Scheduler - Booking Details\n\n");
    text += (b.engagementType ? wireName(*b.engagementType) : L("Visit")) + L("\n");
    text += b.companyName + L("\n\n");
    text += L("📍 Date: ") + dayText(b.date) + L("\n");
    // Pads both numbers to two digits, so a stored "9:5" is shared as "09:05".
    text += L("🕐 Time: ")
        + QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0')) + L("\n");
    text += L("⏱️ Duration: ") + QString::number(visitDurationHours(b.duration)) + L(" hour(s)\n");
    // One more than the listed attendees: three listed give 4, and a missing list gives 1.
    text += L("👥 Attendees: ") + QString::number(attendees + 1) + L("\n\n");
    text += L("Status: ") + status + L("\n\n");
    text += L("View full details: ") + base + L("/#/app/booking/") + b.id + L("\n\n");
    text += L("---\nQuorin Scheduler\nEnterprise Office Visit Management\n");
    return text;
}

// Does not look at the start time, so it gives a subject even where `shareText` gives nothing.
// Both take the day from `dayText` and therefore agree on it.
QString shareSubject(const Booking& b)
{
    return L("Booking: ") + b.companyName + L(" - ") + dayText(b.date);
}

} // namespace nimbrel::booking_details
