#pragma once

// What the details of a visit booking show and allow, as plain functions of
// the record, the viewer and the venue's settings: the sections with their
// rows, the badge holders, who may edit or reschedule, the decision buttons
// a status offers, the decisions' dialogs and texts, and the shared summary.

#include "models/booking.h"
#include "models/user.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <optional>

namespace nimbrel::booking_details {

// Who is looking.
struct Viewer {
    std::optional<UserRole> role; // the active role; none when signed out
    QString userId;
};

// The venue's settings that the access information shows.
struct Venue {
    QString address;
    QString receptionPhone;
    QString guestWifiPassword;
};

// One line of a section: an icon, a small label and the value.
struct Row {
    QString key; // names the row for tests and screen readers
    QString icon; // a Material icon name
    QString label;
    QString value;

    bool operator==(const Row&) const = default;
};

// One guest's card in "Attendees (n)".
struct AttendeeCard {
    QString name;
    QString email;
    QList<Row> rows;
    QString linkedinProfile; // empty: no link

    bool operator==(const AttendeeCard&) const = default;
};

// One tile of "Attachments (n)".
struct AttachmentTile {
    QString url;
    QString fileName;
    bool image = false;
    int imageIndex = -1; // its place among the image attachments

    bool operator==(const AttachmentTile&) const = default;
};

// One card of the details, top to bottom.
struct Section {
    enum class Kind {
        Stepper, // the compact status stepper
        Notice, // a red or amber box: title, text, footer
        Rows, // a titled card of rows (and the audience chips)
        Answers, // the questionnaire answers, each its key above a framed value
        Attachments,
        Attendees,
        Text, // the additional notes
        Access, // the access information rows, then the badge carousel
        Metadata,
        Decisions, // the decision buttons of an administrator or a manager
    };
    Kind kind = Kind::Rows;
    QString key; // "stepper", "cancellation", "requester", …
    QString title;
    QString text; // a notice's text, the notes, the empty answers' line
    QString footer; // a notice's "Cancelled on …"
    QString tone; // a notice's "danger" or "warning"
    QList<Row> rows; // rows; an answer is a row with its key as label
    QStringList chips; // "Target Audience" of the engagement details
    QList<AttachmentTile> attachments;
    QList<AttendeeCard> attendees;

    bool operator==(const Section&) const = default;
};

// Everything the details show, in order; a section whose condition fails is
// left out.
QList<Section> sections(const Booking& booking, const Viewer& viewer, const Venue& venue);

// Edit: an administrator always; the owner as USER while NEED_EDIT; a manager never.
bool canEdit(const Booking& booking, const Viewer& viewer);
// Reschedule: the owner, whatever the role, while NEED_RESCHEDULE.
bool canReschedule(const Booking& booking, const Viewer& viewer);
// The decision buttons: administrators and managers, pending statuses only.
bool showsDecisions(const Booking& booking, const Viewer& viewer);

// The decisions.
enum class Action { Approve, Reject, Cancel, RequestReschedule, RequestEdit };

// The actions keyed as QML names them ("approve", "reject", "cancel", "reschedule", "edit").
QString actionKey(Action action);
std::optional<Action> actionFromKey(QStringView key);

// The buttons a status offers, row by row (CREATED and UNDER_REVIEW: two
// rows; NEED_EDIT and NEED_RESCHEDULE: one; other statuses none).
QList<QList<Action>> actionRows(BookingStatus status);
QString actionLabel(Action action);

// A decision's confirmation dialog; Approve has none.
struct Dialog {
    QString title;
    QString text;
    QString fieldLabel;
    QString hint;
    QString confirm;
    QString tone; // "danger" or "warning"
    // A reason is required: the confirm button keeps the dialog open with
    // `missingText` while the trimmed text is empty.
    bool required = false;
    QString missingText;
};
std::optional<Dialog> dialogFor(Action action);

// The outcome's toast and the failure's prefix.
struct Outcome {
    QString success;
    QString successType; // "success", "error" or "warning"
    QString failurePrefix;
};
Outcome outcomeOf(Action action);

// The holders of printed badges: the requester (when named), then every attendee.
struct BadgeHolder {
    QString name;
    QString position;
    QString personId;

    bool operator==(const BadgeHolder&) const = default;
};
QList<BadgeHolder> badgeHolders(const Booking& booking);
// "Swipe to see all 3 badges", "Print badge for requester"; empty without holders.
QString badgeSubtitle(qsizetype holders);

// The shared summary; nothing when its start time cannot be read.
std::optional<QString> shareText(const Booking& booking, const QString& webAppBaseUrl);
QString shareSubject(const Booking& booking);

// "December 19, 2026 - 14:05" style stamps ("MMM d, yyyy - HH:mm") in the viewer's time.
QString stampText(const QDateTime& moment);
// "Saturday, December 19, 2026"
QString dayText(const QDateTime& date);

} // namespace nimbrel::booking_details
