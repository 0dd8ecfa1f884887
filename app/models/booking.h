#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace nimbrel {

class JsonBytesValue;

// Every enumeration of a visit booking. On the wire a value is its exact
// upper-case name; the order of the values is the order given here.

namespace BookingStatusNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(BookingStatus)
// The status stepper groups by position, so the order matters.
enum class BookingStatus { CREATED, UNDER_REVIEW, NEED_EDIT, NEED_RESCHEDULE, APPROVED, NOT_APPROVED, CANCELLED };
Q_ENUM_NS(BookingStatus)
} // namespace BookingStatusNs
using BookingStatus = BookingStatusNs::BookingStatus;

namespace VisitTypeNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(VisitType)
// QUORIN_EXPERIENCE exists on the wire only as an older name of QUORIN_VISIT_FULLDAY.
enum class VisitType { QUORIN_TOUR, QUORIN_VISIT_FULLDAY, INNOVATION_EXCHANGE, QUORIN_EXPERIENCE };
Q_ENUM_NS(VisitType)
} // namespace VisitTypeNs
using VisitType = VisitTypeNs::VisitType;

namespace EngagementTypeNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(EngagementType)
// VISIT is read as QUORIN_VISIT.
enum class EngagementType { QUORIN_VISIT, INNOVATION_EXCHANGE, HACKATHON, VISIT };
Q_ENUM_NS(EngagementType)
} // namespace EngagementTypeNs
using EngagementType = EngagementTypeNs::EngagementType;

namespace VisitDurationNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(VisitDuration)
enum class VisitDuration {
    ONE_HOUR,
    TWO_HOURS,
    THREE_HOURS,
    FOUR_HOURS,
    FIVE_HOURS,
    SIX_HOURS,
    SEVEN_HOURS,
    EIGHT_HOURS
};
Q_ENUM_NS(VisitDuration)
} // namespace VisitDurationNs
using VisitDuration = VisitDurationNs::VisitDuration;

namespace OrganizationTypeNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(OrganizationType)
enum class OrganizationType { GOVERNMENTAL_INSTITUTION, PARTNER, EXISTING_CUSTOMER, PROSPECT, OTHER };
Q_ENUM_NS(OrganizationType)
} // namespace OrganizationTypeNs
using OrganizationType = OrganizationTypeNs::OrganizationType;

namespace TargetAudienceNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(TargetAudience)
enum class TargetAudience {
    EXECUTIVES,
    MIDDLE_MANAGEMENT,
    TECHNICAL_TEAM,
    TRAINEES,
    STUDENTS,
    CELEBRITIES,
    PARTNERS,
    OTHER
};
Q_ENUM_NS(TargetAudience)
} // namespace TargetAudienceNs
using TargetAudience = TargetAudienceNs::TargetAudience;

namespace ZelvanVerticalNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(ZelvanVertical)
// The requester's industry vertical inside the company.
enum class ZelvanVertical {
    BFSI,
    RETAIL_CPG,
    LIFE_SCIENCES_HEALTHCARE,
    MANUFACTURING,
    HI_TECH,
    CMT,
    ERU,
    TRAVEL_HOSPITALITY,
    PUBLIC_SERVICES,
    BUSINESS_SERVICES
};
Q_ENUM_NS(ZelvanVertical)
} // namespace ZelvanVerticalNs
using ZelvanVertical = ZelvanVerticalNs::ZelvanVertical;

namespace EventTypeNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(EventType)
// ZELVAN: an internal event of the company; PARTNER: a partner's event.
enum class EventType { ZELVAN, PARTNER };
Q_ENUM_NS(EventType)
} // namespace EventTypeNs
using EventType = EventTypeNs::EventType;

namespace DealStatusNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(DealStatus)
enum class DealStatus { SWON, WON };
Q_ENUM_NS(DealStatus)
} // namespace DealStatusNs
using DealStatus = DealStatusNs::DealStatus;

namespace ZelvanSupporterNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(ZelvanSupporter)
// An attendee's attitude towards the company.
enum class ZelvanSupporter { SUPPORTER, NEUTRAL, DETRACTOR };
Q_ENUM_NS(ZelvanSupporter)
} // namespace ZelvanSupporterNs
using ZelvanSupporter = ZelvanSupporterNs::ZelvanSupporter;

// --- wire names ---------------------------------------------------------------

// The wire name of a value ("UNDER_REVIEW").
template <class E> QString wireName(E value);
// The value with exactly this wire name (no aliases); nothing for any other text.
template <class E> std::optional<E> fromWireName(QStringView name);
// Every value, in order.
template <class E> QList<E> allValues();

// --- labels -------------------------------------------------------------------

// The general display rule applied to the wire name ("TWO_HOURS" -> "Two Hours").
template <class E> QString displayName(E value);

// The status stepper's label; NEED_EDIT and NEED_RESCHEDULE take two lines.
QString bookingStatusStepperLabel(BookingStatus status);
// Pending: CREATED, UNDER_REVIEW, NEED_EDIT, NEED_RESCHEDULE. History: APPROVED, NOT_APPROVED, CANCELLED.
bool isPendingStatus(BookingStatus status);
bool isHistoryStatus(BookingStatus status);
QList<BookingStatus> pendingStatuses();
QList<BookingStatus> historyStatuses();
// The colour of a status in the stepper.
QColor bookingStatusColor(BookingStatus status);

// "Quorin Tour"; a value without a label of its own by the general rule.
QString visitTypeLabel(VisitType type);
// "2 hours (14h-16h)", "Up to 8 hours"; empty for the others.
QString visitTypeDurationText(VisitType type);
// "Quick demonstration and overview", …; empty for the others.
QString visitTypeDescription(VisitType type);

QString engagementTypeLabel(EngagementType type);
// An empty engagement type shows as "Not specified".
QString engagementTypeLabel(std::optional<EngagementType> type);
QString engagementTypeDescription(EngagementType type);

int visitDurationHours(VisitDuration duration);

QString organizationTypeLabel(OrganizationType type);
// The order of selection lists: Existing Customer, Prospect, Partner, Governmental Institution, Other.
QList<OrganizationType> organizationTypeSelectionOrder();

QString targetAudienceLabel(TargetAudience audience);

// "Retail & CPG"; the long label adds the words behind an abbreviation ("BFSI (Banking, …)").
QString zelvanVerticalLabel(ZelvanVertical vertical);
QString zelvanVerticalLongLabel(ZelvanVertical vertical);

QString zelvanSupporterLabel(ZelvanSupporter supporter);

// --- records ------------------------------------------------------------------

// One guest of a visit.
class Attendee {
    Q_GADGET
    QML_VALUE_TYPE(attendee)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString email MEMBER email CONSTANT)
    Q_PROPERTY(QString role READ roleText CONSTANT)
    Q_PROPERTY(QString position READ positionText CONSTANT)
    Q_PROPERTY(QString supporterName READ supporterName CONSTANT)
    Q_PROPERTY(QString photoUrl READ photoUrlText CONSTANT)

public:
    QString id;
    QString name;
    QString email;
    std::optional<QString> role;
    std::optional<ZelvanSupporter> zelvanSupporter;
    std::optional<QString> understandingOfZelvan;
    std::optional<QString> focusAreas;
    std::optional<int> yearsWorkingWithZelvan;
    std::optional<QString> position;
    std::optional<QString> educationalQualification;
    std::optional<QString> careerBackground;
    std::optional<QString> linkedinProfile;
    std::optional<QString> photoUrl;

    // Throws RecordFormatException for an unreadable attendee.
    static Attendee fromJson(const QJsonObject& json);
    // Everything but the id; optional keys only when set.
    QJsonObject toJson() const;

    QString roleText() const { return role.value_or(QString()); }
    QString positionText() const { return position.value_or(QString()); }
    QString supporterName() const { return zelvanSupporter ? wireName(*zelvanSupporter) : QString(); }
    QString photoUrlText() const { return photoUrl.value_or(QString()); }

    bool operator==(const Attendee&) const = default;
};

// The editable form of one attendee in the booking form and the edit sheet.
class AttendeeFormData {
    Q_GADGET
    QML_VALUE_TYPE(attendeeFormData)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString email MEMBER email)
    Q_PROPERTY(QString role MEMBER role)
    Q_PROPERTY(QString position MEMBER position)
    Q_PROPERTY(QString understandingOfZelvan MEMBER understandingOfZelvan)
    Q_PROPERTY(QString focusAreas MEMBER focusAreas)
    Q_PROPERTY(QString yearsWorkingWithZelvan MEMBER yearsWorkingWithZelvan)
    Q_PROPERTY(QString educationalQualification MEMBER educationalQualification)
    Q_PROPERTY(QString careerBackground MEMBER careerBackground)
    Q_PROPERTY(QString linkedinProfile MEMBER linkedinProfile)
    Q_PROPERTY(QString zelvanSupporter MEMBER zelvanSupporter)

public:
    QString name;
    QString email;
    QString role;
    QString position;
    QString understandingOfZelvan;
    QString focusAreas;
    QString yearsWorkingWithZelvan;
    QString educationalQualification;
    QString careerBackground;
    QString linkedinProfile;
    QString zelvanSupporter = QStringLiteral("NEUTRAL"); // a wire name

    static AttendeeFormData fromAttendee(const Attendee& attendee);
    // name and email trimmed; zelvanSupporter as chosen; the other texts
    // trimmed, or null when nothing remains; the years as a whole number or null.
    QJsonObject toJson() const;

    bool operator==(const AttendeeFormData&) const = default;
};

// A visit booking. Immutable once read: screens replace records, never patch them.
class Booking {
    Q_GADGET
    QML_VALUE_TYPE(booking)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QDateTime date MEMBER date CONSTANT)
    Q_PROPERTY(QString startTime MEMBER startTime CONSTANT)
    Q_PROPERTY(QString durationName READ durationName CONSTANT)
    Q_PROPERTY(QString statusName READ statusName CONSTANT)
    Q_PROPERTY(QString statusLabel READ statusLabel CONSTANT)
    Q_PROPERTY(QColor statusColor READ statusColor CONSTANT)
    Q_PROPERTY(bool isPending READ isPending CONSTANT)
    Q_PROPERTY(QString visitTypeName READ visitTypeName CONSTANT)
    Q_PROPERTY(QString visitTypeLabel READ visitTypeText CONSTANT)
    Q_PROPERTY(QString engagementTypeLabel READ engagementTypeText CONSTANT)
    Q_PROPERTY(QString accountName MEMBER accountName CONSTANT)
    Q_PROPERTY(QString companyName MEMBER companyName CONSTANT)
    Q_PROPERTY(QString organizationName READ organizationNameText CONSTANT)
    Q_PROPERTY(QString requesterName READ requesterNameText CONSTANT)
    Q_PROPERTY(int expectedAttendees MEMBER expectedAttendees CONSTANT)
    Q_PROPERTY(QString createdById READ createdByIdText CONSTANT)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt CONSTANT)
    Q_PROPERTY(QDateTime updatedAt MEMBER updatedAt CONSTANT)

public:
    QString id;
    QDateTime date;
    std::optional<QDateTime> endDate;
    QString startTime; // "HH:mm"
    VisitDuration duration = VisitDuration::TWO_HOURS;
    VisitType visitType = VisitType::QUORIN_TOUR;
    BookingStatus status = BookingStatus::CREATED;
    int totalDays = 1;
    int bufferBefore = 0;
    int bufferAfter = 0;
    std::optional<QDateTime> prepStartDate;
    std::optional<EngagementType> engagementType;
    std::optional<QString> requesterName;
    std::optional<QString> employeeId;
    std::optional<ZelvanVertical> vertical;
    std::optional<QString> organizationName;
    std::optional<OrganizationType> organizationType;
    std::optional<QString> organizationTypeOther;
    std::optional<QString> organizationDescription;
    std::optional<QString> objectiveInterest;
    std::optional<QList<TargetAudience>> targetAudience; // none differs from an empty list
    std::optional<QJsonObject> questionnaireAnswers;
    std::optional<bool> requiresAlignmentCall;
    QString accountName;
    QString companyName;
    std::optional<QString> companySector;
    std::optional<QString> companyVertical;
    std::optional<QString> companySize;
    std::optional<QString> contactName;
    std::optional<QString> contactEmail;
    std::optional<QString> contactPhone;
    std::optional<QString> contactPosition;
    std::optional<QString> venue;
    int expectedAttendees = 1;
    std::optional<QString> overallTheme;
    std::optional<QDateTime> lastInnovationDay;
    std::optional<EventType> eventType;
    std::optional<QString> partnerName;
    std::optional<DealStatus> dealStatus;
    bool attachHeadApproval = false;
    std::optional<QStringList> attachments; // file URLs
    std::optional<QDateTime> approvedAt;
    std::optional<QString> rejectionReason;
    std::optional<QDateTime> rejectedAt;
    std::optional<QString> editRequestMessage;
    std::optional<QString> rescheduleRequestMessage;
    std::optional<QString> cancellationReason;
    std::optional<QDateTime> cancelledAt;
    std::optional<QString> interestArea;
    std::optional<QString> businessGoal;
    std::optional<QString> additionalNotes;
    std::optional<QList<Attendee>> attendees;
    std::optional<QString> createdById; // the owner
    QDateTime createdAt;
    QDateTime updatedAt;
    // How many times the server has changed the booking (from 0), when it says;
    // the SEQUENCE of its calendar event. Read only, never written.
    std::optional<int> revision;

    // Reads a booking object; throws RecordFormatException when a required key
    // is missing, a value has the wrong type, a name is unknown (aliases
    // aside) or a date does not parse.
    static Booking fromJson(const QJsonObject& json);
    // The same rules over the bytes of a response (models/json_bytes.h); a
    // key given twice throws JsonBytesDeclined.
    static Booking fromJson(const JsonBytesValue& object);
    // Reads a list of booking objects; one unreadable element fails the whole list.
    static QList<Booking> listFromJson(const QJsonValue& list);
    static QList<Booking> listFromJson(const JsonBytesValue& list);
    // The editable content: no id, status, owner, time stamps or review
    // fields; dates as "yyyy-MM-dd"; optional keys only when set.
    QJsonObject toJson() const;

    QString durationName() const { return wireName(duration); }
    QString statusName() const { return wireName(status); }
    QString statusLabel() const { return displayName(status); }
    QColor statusColor() const { return bookingStatusColor(status); }
    bool isPending() const { return isPendingStatus(status); }
    QString visitTypeName() const { return wireName(visitType); }
    QString visitTypeText() const { return nimbrel::visitTypeLabel(visitType); }
    QString engagementTypeText() const { return nimbrel::engagementTypeLabel(engagementType); }
    QString organizationNameText() const { return organizationName.value_or(QString()); }
    QString requesterNameText() const { return requesterName.value_or(QString()); }
    QString createdByIdText() const { return createdById.value_or(QString()); }

    bool operator==(const Booking&) const = default;
};

} // namespace nimbrel
