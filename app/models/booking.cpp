/*
 * Turns bookings and their attendees from the server's JSON into records and back, and supplies
 * the wire names, labels and colours of their enumerations. Each enumeration has a name table in
 * enum order, and both reading and writing go through it. The readers are templates over the JSON
 * source: they walk an object's own members once, find each key in a table, store the value and
 * mark a bit, then use the bits to catch missing keys. Lists go through the same reader, and a
 * long list read from bytes is split over threads whose results and failures come out in list
 * order. Writing leaves out unset fields.
 */
#include "booking.h"

#include "json_bytes.h"
#include "json_fields.h"
#include "json_source.h"
#include "services/api_exceptions.h"

#include <QtCore/QJsonArray>
#include <QtCore/QThread>

#include <algorithm>
#include <exception>
#include <span>
#include <thread>
#include <type_traits>
#include <vector>

namespace nimbrel {

namespace {

using L1 = QLatin1StringView;

// Wire names in the order of each enumeration.
const L1 kBookingStatusNames[] = {L1("CREATED"), L1("UNDER_REVIEW"), L1("NEED_EDIT"), L1("NEED_RESCHEDULE"),
    L1("APPROVED"), L1("NOT_APPROVED"), L1("CANCELLED")};
// The last name is an older one: reading a booking turns it into QUORIN_VISIT_FULLDAY. It has to
// stay in the table so that such bookings can still be read.
const L1 kVisitTypeNames[]
    = {L1("QUORIN_TOUR"), L1("QUORIN_VISIT_FULLDAY"), L1("INNOVATION_EXCHANGE"), L1("QUORIN_EXPERIENCE")};
// VISIT is still accepted from the server, but reading a booking stores it as QUORIN_VISIT.
const L1 kEngagementTypeNames[] = {L1("QUORIN_VISIT"), L1("INNOVATION_EXCHANGE"), L1("HACKATHON"), L1("VISIT")};
const L1 kVisitDurationNames[] = {L1("ONE_HOUR"), L1("TWO_HOURS"), L1("THREE_HOURS"), L1("FOUR_HOURS"),
    L1("FIVE_HOURS"), L1("SIX_HOURS"), L1("SEVEN_HOURS"), L1("EIGHT_HOURS")};
const L1 kOrganizationTypeNames[]
    = {L1("GOVERNMENTAL_INSTITUTION"), L1("PARTNER"), L1("EXISTING_CUSTOMER"), L1("PROSPECT"), L1("OTHER")};
const L1 kTargetAudienceNames[] = {L1("EXECUTIVES"), L1("MIDDLE_MANAGEMENT"), L1("TECHNICAL_TEAM"), L1("TRAINEES"),
    L1("STUDENTS"), L1("CELEBRITIES"), L1("PARTNERS"), L1("OTHER")};
const L1 kZelvanVerticalNames[] = {L1("BFSI"), L1("RETAIL_CPG"), L1("LIFE_SCIENCES_HEALTHCARE"), L1("MANUFACTURING"),
    L1("HI_TECH"), L1("CMT"), L1("ERU"), L1("TRAVEL_HOSPITALITY"), L1("PUBLIC_SERVICES"), L1("BUSINESS_SERVICES")};
const L1 kEventTypeNames[] = {L1("ZELVAN"), L1("PARTNER")};
const L1 kDealStatusNames[] = {L1("SWON"), L1("WON")};
const L1 kZelvanSupporterNames[] = {L1("SUPPORTER"), L1("NEUTRAL"), L1("DETRACTOR")};

// Links an enumeration to its name table. The general form has no body, so using the templates
// below with an enumeration that lacks a specialization here fails to build instead of giving
// wrong names.
template <class E> std::span<const L1> namesOf();
template <> std::span<const L1> namesOf<BookingStatus>()
{
    return kBookingStatusNames;
}
template <> std::span<const L1> namesOf<VisitType>()
{
    return kVisitTypeNames;
}
template <> std::span<const L1> namesOf<EngagementType>()
{
    return kEngagementTypeNames;
}
template <> std::span<const L1> namesOf<VisitDuration>()
{
    return kVisitDurationNames;
}
template <> std::span<const L1> namesOf<OrganizationType>()
{
    return kOrganizationTypeNames;
}
template <> std::span<const L1> namesOf<TargetAudience>()
{
    return kTargetAudienceNames;
}
template <> std::span<const L1> namesOf<ZelvanVertical>()
{
    return kZelvanVerticalNames;
}
template <> std::span<const L1> namesOf<EventType>()
{
    return kEventTypeNames;
}
template <> std::span<const L1> namesOf<DealStatus>()
{
    return kDealStatusNames;
}
template <> std::span<const L1> namesOf<ZelvanSupporter>()
{
    return kZelvanSupporterNames;
}

// An unset value leaves the key out altogether; it is not written as null. putText and putDate
// keep the same rule.
template <class E> void putEnum(QJsonObject& json, L1 key, const std::optional<E>& value)
{
    if (value)
        json.insert(key, wireName(*value));
}

// Only an unset text is left out. A text that is set but empty is still written, as "".
void putText(QJsonObject& json, L1 key, const std::optional<QString>& value)
{
    if (value)
        json.insert(key, *value);
}

// Writes the date part alone, so a time of day in the value does not reach the JSON.
void putDate(QJsonObject& json, L1 key, const std::optional<QDateTime>& value)
{
    if (value)
        json.insert(key, isoDatePart(*value));
}

} // namespace

// --- wire names and labels ----------------------------------------------------

template <class E> QString wireName(E value)
{
    // The enum value is the row in the name table. A value past the end, for instance from a bad
    // cast, gives an empty string and not a read outside the table.
    const auto names = namesOf<E>();
    const auto index = static_cast<std::size_t>(value);
    return index < names.size() ? QString(names[index]) : QString();
}

// The reverse of wireName: the row where the name is found is the enum value, which holds only
// while table and enumeration share one order. A name that is not in the table gives nullopt, and
// the caller decides what that means.
template <class E> std::optional<E> fromWireName(QStringView name)
{
    const int index = indexOfWireName(name, namesOf<E>());
    if (index < 0)
        return std::nullopt;
    return static_cast<E>(index);
}

// Counts the rows of the name table, so the older names QUORIN_EXPERIENCE and VISIT are in the
// result too. Code that offers choices to a user must drop them itself if it does not want them.
template <class E> QList<E> allValues()
{
    QList<E> values;
    const auto count = namesOf<E>().size();
    values.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i)
        values.append(static_cast<E>(i));
    return values;
}

// The general label, derived from the wire name. The label functions below use it for values they
// have no text of their own for.
template <class E> QString displayName(E value)
{
    return displayNameOfWireName(wireName(value));
}

// The template bodies are in this source file, so other files can link only against the
// instantiations made here. A new enumeration needs a name table, a namesOf specialization and a
// line in this list.
#define NIMBREL_ENUM_FUNCTIONS(E)                                                                                      \
    template QString wireName<E>(E);                                                                                   \
    template std::optional<E> fromWireName<E>(QStringView);                                                            \
    template QList<E> allValues<E>();                                                                                  \
    template QString displayName<E>(E);
NIMBREL_ENUM_FUNCTIONS(BookingStatus)
NIMBREL_ENUM_FUNCTIONS(VisitType)
NIMBREL_ENUM_FUNCTIONS(EngagementType)
NIMBREL_ENUM_FUNCTIONS(VisitDuration)
NIMBREL_ENUM_FUNCTIONS(OrganizationType)
NIMBREL_ENUM_FUNCTIONS(TargetAudience)
NIMBREL_ENUM_FUNCTIONS(ZelvanVertical)
NIMBREL_ENUM_FUNCTIONS(EventType)
NIMBREL_ENUM_FUNCTIONS(DealStatus)
NIMBREL_ENUM_FUNCTIONS(ZelvanSupporter)
#undef NIMBREL_ENUM_FUNCTIONS

QString bookingStatusStepperLabel(BookingStatus status)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators points here
    // when a status is added. The return after the switch covers values outside the enumeration.
    switch (status) {
    case BookingStatus::CREATED:
        return QStringLiteral("Created");
    case BookingStatus::UNDER_REVIEW:
        return QStringLiteral("Under Review");
    case BookingStatus::NEED_EDIT:
        // The line break is part of the label and splits it over two lines; NEED_RESCHEDULE does
        // the same.
        return QStringLiteral("Change\nRequest");
    case BookingStatus::NEED_RESCHEDULE:
        return QStringLiteral("Need\nReschedule");
    case BookingStatus::APPROVED:
        return QStringLiteral("Approved");
    case BookingStatus::NOT_APPROVED:
        return QStringLiteral("Not Approved");
    case BookingStatus::CANCELLED:
        return QStringLiteral("Cancelled");
    }
    return displayName(status);
}

// Together with isHistoryStatus this divides the seven statuses into four and three with no
// overlap. A new status must join exactly one side, or it would be neither pending nor history.
bool isPendingStatus(BookingStatus status)
{
    return status == BookingStatus::CREATED || status == BookingStatus::UNDER_REVIEW
        || status == BookingStatus::NEED_EDIT || status == BookingStatus::NEED_RESCHEDULE;
}

bool isHistoryStatus(BookingStatus status)
{
    return status == BookingStatus::APPROVED || status == BookingStatus::NOT_APPROVED
        || status == BookingStatus::CANCELLED;
}

// Must list the same statuses as isPendingStatus, since the two are written out separately; the
// same goes for historyStatuses and isHistoryStatus.
QList<BookingStatus> pendingStatuses()
{
    return {
        BookingStatus::CREATED, BookingStatus::UNDER_REVIEW, BookingStatus::NEED_EDIT, BookingStatus::NEED_RESCHEDULE};
}

QList<BookingStatus> historyStatuses()
{
    return {BookingStatus::APPROVED, BookingStatus::NOT_APPROVED, BookingStatus::CANCELLED};
}

// NOT_APPROVED and CANCELLED share one red, so colour alone does not tell them apart. CREATED
// leaves the switch and gets the grey that also serves values outside the enumeration.
QColor bookingStatusColor(BookingStatus status)
{
    switch (status) {
    case BookingStatus::APPROVED:
        return QColor(0x10, 0xB9, 0x81);
    case BookingStatus::UNDER_REVIEW:
        return QColor(0xF0, 0x5E, 0x1B);
    case BookingStatus::NEED_EDIT:
        return QColor(0xF5, 0x9E, 0x0B);
    case BookingStatus::NEED_RESCHEDULE:
        return QColor(0x8B, 0x5C, 0xF6);
    case BookingStatus::NOT_APPROVED:
    case BookingStatus::CANCELLED:
        return QColor(0xEF, 0x44, 0x44);
    case BookingStatus::CREATED:
        break;
    }
    return QColor(0x6B, 0x72, 0x80);
}

// QUORIN_EXPERIENCE has no text of its own and takes the general label. A booking read from JSON
// does not carry it, because the reader replaces it with the full-day visit.
QString visitTypeLabel(VisitType type)
{
    switch (type) {
    case VisitType::QUORIN_TOUR:
        return QStringLiteral("Quorin Tour");
    case VisitType::QUORIN_VISIT_FULLDAY:
        return QStringLiteral("Quorin Visit Fullday");
    case VisitType::INNOVATION_EXCHANGE:
        return QStringLiteral("Innovation Exchange");
    case VisitType::QUORIN_EXPERIENCE:
        break;
    }
    return displayName(type);
}

// Fixed texts, not worked out from a booking's start time or duration. Types other than the tour
// and the full day give an empty string, so callers must cope with having nothing to show.
QString visitTypeDurationText(VisitType type)
{
    switch (type) {
    case VisitType::QUORIN_TOUR:
        return QStringLiteral("2 hours (14h-16h)");
    case VisitType::QUORIN_VISIT_FULLDAY:
        return QStringLiteral("Up to 8 hours");
    default:
        return {};
    }
}

// Covers the same two types as visitTypeDurationText; the others give an empty string.
QString visitTypeDescription(VisitType type)
{
    switch (type) {
    case VisitType::QUORIN_TOUR:
        return QStringLiteral("Quick demonstration and overview");
    case VisitType::QUORIN_VISIT_FULLDAY:
        return QStringLiteral("Full-day immersive experience with questionnaire");
    default:
        return {};
    }
}

// The older VISIT falls through to the general label.
QString engagementTypeLabel(EngagementType type)
{
    switch (type) {
    case EngagementType::QUORIN_VISIT:
        return QStringLiteral("Quorin Visit");
    case EngagementType::INNOVATION_EXCHANGE:
        return QStringLiteral("Innovation Exchange");
    case EngagementType::HACKATHON:
        return QStringLiteral("Hackathon");
    case EngagementType::VISIT:
        break;
    }
    return displayName(type);
}

// For bookings whose engagement type was never set; the "Not specified" text belongs to this
// overload, and the one above needs a real value.
QString engagementTypeLabel(std::optional<EngagementType> type)
{
    return type ? engagementTypeLabel(*type) : QStringLiteral("Not specified");
}

// Empty for VISIT, which has no description.
QString engagementTypeDescription(EngagementType type)
{
    switch (type) {
    case EngagementType::QUORIN_VISIT:
        return QStringLiteral("Quick tour or full-day experience");
    case EngagementType::INNOVATION_EXCHANGE:
        return QStringLiteral("Multi-day innovation session with 5 weeks preparation");
    case EngagementType::HACKATHON:
        return QStringLiteral("Multi-day collaborative hackathon event");
    case EngagementType::VISIT:
        break;
    }
    return {};
}

int visitDurationHours(VisitDuration duration)
{
    // Relies on the durations being declared in rising order without gaps: ONE_HOUR is 0 and gives
    // 1, EIGHT_HOURS is 7 and gives 8. Inserting or reordering a value would silently shift the
    // hours.
    return static_cast<int>(duration) + 1; // ONE_HOUR … EIGHT_HOURS
}

QString organizationTypeLabel(OrganizationType type)
{
    switch (type) {
    case OrganizationType::GOVERNMENTAL_INSTITUTION:
        return QStringLiteral("Governmental Institution");
    case OrganizationType::PARTNER:
        return QStringLiteral("Partner");
    case OrganizationType::EXISTING_CUSTOMER:
        return QStringLiteral("Existing Customer");
    case OrganizationType::PROSPECT:
        return QStringLiteral("Prospect");
    case OrganizationType::OTHER:
        return QStringLiteral("Other");
    }
    return displayName(type);
}

// An order for selection that differs from the enum order, with OTHER at the end. It is written by
// hand, so a new organization type does not show up here until it is added, while allValues picks
// it up from the name table.
QList<OrganizationType> organizationTypeSelectionOrder()
{
    return {OrganizationType::EXISTING_CUSTOMER, OrganizationType::PROSPECT, OrganizationType::PARTNER,
        OrganizationType::GOVERNMENTAL_INSTITUTION, OrganizationType::OTHER};
}

QString targetAudienceLabel(TargetAudience audience)
{
    return displayName(audience);
}

// The texts are spelled out because several hold signs that the wire name lacks, such as the "&"
// of "Retail & CPG" for RETAIL_CPG.
QString zelvanVerticalLabel(ZelvanVertical vertical)
{
    switch (vertical) {
    case ZelvanVertical::BFSI:
        return QStringLiteral("BFSI");
    case ZelvanVertical::RETAIL_CPG:
        return QStringLiteral("Retail & CPG");
    case ZelvanVertical::LIFE_SCIENCES_HEALTHCARE:
        return QStringLiteral("Life Sciences & Healthcare");
    case ZelvanVertical::MANUFACTURING:
        return QStringLiteral("Manufacturing");
    case ZelvanVertical::HI_TECH:
        return QStringLiteral("Hi-Tech");
    case ZelvanVertical::CMT:
        return QStringLiteral("CMT");
    case ZelvanVertical::ERU:
        return QStringLiteral("ERU");
    case ZelvanVertical::TRAVEL_HOSPITALITY:
        return QStringLiteral("Travel & Hospitality");
    case ZelvanVertical::PUBLIC_SERVICES:
        return QStringLiteral("Public Services");
    case ZelvanVertical::BUSINESS_SERVICES:
        return QStringLiteral("Business Services");
    }
    return displayName(vertical);
}

// Only the three abbreviations have a longer form; the other verticals reuse the short label, so a
// change to those texts belongs in zelvanVerticalLabel.
QString zelvanVerticalLongLabel(ZelvanVertical vertical)
{
    switch (vertical) {
    case ZelvanVertical::BFSI:
        return QStringLiteral("BFSI (Banking, Financial Services & Insurance)");
    case ZelvanVertical::CMT:
        return QStringLiteral("CMT (Communications, Media & Technology)");
    case ZelvanVertical::ERU:
        return QStringLiteral("ERU (Energy, Resources & Utilities)");
    default:
        return zelvanVerticalLabel(vertical);
    }
}

QString zelvanSupporterLabel(ZelvanSupporter supporter)
{
    switch (supporter) {
    case ZelvanSupporter::SUPPORTER:
        return QStringLiteral("Supporter");
    case ZelvanSupporter::NEUTRAL:
        return QStringLiteral("Neutral");
    case ZelvanSupporter::DETRACTOR:
        return QStringLiteral("Detractor");
    }
    return displayName(supporter);
}

// --- Attendee -----------------------------------------------------------------

namespace {

// The order must match kAttendeeKeyNames: a key's position there is the number that the reader
// switches on, and also its bit in `seen`.
enum AttendeeKey {
    Id,
    Name,
    Email,
    Role,
    Supporter,
    Understanding,
    FocusAreas,
    Years,
    Position,
    Education,
    Career,
    Linkedin,
    Photo
};

// The wire keys, in AttendeeKey order. Some differ from the enumerator, as
// "yearsWorkingWithZelvan" does from Years, so the pairing rests on position alone.
const L1 kAttendeeKeyNames[] = {L1("id"), L1("name"), L1("email"), L1("role"), L1("zelvanSupporter"),
    L1("understandingOfZelvan"), L1("focusAreas"), L1("yearsWorkingWithZelvan"), L1("position"),
    L1("educationalQualification"), L1("careerBackground"), L1("linkedinProfile"), L1("photoUrl")};

// Built on first use and then shared. C++ makes the set-up of a function's static variable safe
// between threads, which matters because the parts of a long list ask for this index at the same
// time.
const KeyIndex& attendeeKeys()
{
    static const KeyIndex keys(kAttendeeKeyNames);
    return keys;
}

// The reading rules of an attendee, over either source. `run` is set while
// reading the attendees of a list of bookings.
template <class V> Attendee readAttendee(const V& object, RecordRun* run = nullptr)
{
    const auto& names = kAttendeeKeyNames;
    JsonFields<V> f(L1("attendee"));
    Attendee a;
    // One bit for each key met, in AttendeeKey order: Id is bit 0, Name bit 1, Email bit 2. The 13
    // keys fit easily in an unsigned. The bits show repeated keys during the walk and missing ones
    // after it.
    unsigned seen = 0;
    if (run)
        run->beginRecord();
    // Goes through the members that the object really has, in their own order, and skips keys that
    // are not in the table. A key that is absent never reaches the switch, so its field keeps the
    // value it has in a new Attendee.
    object.forEachMember([&](const auto& k, const V& v) {
        const int key = run ? run->find(k) : attendeeKeys().find(k);
        if (key < 0)
            return;
        f.within(run, key);
        const L1 name = names[key];
        // The bit is already set when the same key comes a second time. This is tested before the
        // value is read, so the first value is not overwritten unnoticed; the source type decides
        // what happens next.
        if (seen & (1u << key))
            V::repeatedKey();
        seen |= 1u << key;
        switch (key) {
        case Id:
            a.id = f.requiredText(name, v);
            break;
        case Name:
            a.name = f.requiredText(name, v);
            break;
        case Email:
            a.email = f.requiredText(name, v);
            break;
        case Role:
            a.role = f.optionalText(name, v);
            break;
        case Supporter:
            // Without a name in the value the supporter stays unset. Otherwise the row found in
            // kZelvanSupporterNames is the enum value.
            if (const auto index = f.optionalName(name, v, kZelvanSupporterNames))
                a.zelvanSupporter = static_cast<ZelvanSupporter>(*index);
            break;
        case Understanding:
            a.understandingOfZelvan = f.optionalText(name, v);
            break;
        case FocusAreas:
            a.focusAreas = f.optionalText(name, v);
            break;
        case Years:
            a.yearsWorkingWithZelvan = f.optionalInteger(name, v);
            break;
        case Position:
            a.position = f.optionalText(name, v);
            break;
        case Education:
            a.educationalQualification = f.optionalText(name, v);
            break;
        case Career:
            a.careerBackground = f.optionalText(name, v);
            break;
        case Linkedin:
            a.linkedinProfile = f.optionalText(name, v);
            break;
        case Photo:
            a.photoUrl = f.optionalText(name, v);
            break;
        default:
            break;
        }
    });
    // A missing key can only be noticed once the walk is over. With both name and email missing,
    // the failure names "name", the first in this order. A required key that is present but has a
    // wrong value was already dealt with by requiredText.
    for (const int required : {Id, Name, Email}) {
        if (!(seen & (1u << required)))
            f.fail(names[required], L1("is missing"));
    }
    return a;
}

} // namespace

Attendee Attendee::fromJson(const QJsonObject& json)
{
    return readAttendee(QJsonSource(json));
}

// The id is not written, so reading the result back with fromJson would fail on the missing key.
// Name and email are written even when empty; the remaining keys appear only when they are set.
QJsonObject Attendee::toJson() const
{
    QJsonObject json {{L1("name"), name}, {L1("email"), email}};
    putText(json, L1("role"), role);
    putEnum(json, L1("zelvanSupporter"), zelvanSupporter);
    putText(json, L1("understandingOfZelvan"), understandingOfZelvan);
    putText(json, L1("focusAreas"), focusAreas);
    if (yearsWorkingWithZelvan)
        json.insert(L1("yearsWorkingWithZelvan"), *yearsWorkingWithZelvan);
    putText(json, L1("position"), position);
    putText(json, L1("educationalQualification"), educationalQualification);
    putText(json, L1("careerBackground"), careerBackground);
    putText(json, L1("linkedinProfile"), linkedinProfile);
    putText(json, L1("photoUrl"), photoUrl);
    return json;
}

// --- AttendeeFormData ---------------------------------------------------------

AttendeeFormData AttendeeFormData::fromAttendee(const Attendee& a)
{
    // Form fields are plain texts, so an unset value and an empty one look the same from here on.
    // The attendee's id and photoUrl are not carried over, which means that a form sent back holds
    // neither.
    AttendeeFormData form;
    form.name = a.name;
    form.email = a.email;
    form.role = a.role.value_or(QString());
    form.position = a.position.value_or(QString());
    form.understandingOfZelvan = a.understandingOfZelvan.value_or(QString());
    form.focusAreas = a.focusAreas.value_or(QString());
    form.yearsWorkingWithZelvan = a.yearsWorkingWithZelvan ? QString::number(*a.yearsWorkingWithZelvan) : QString();
    form.educationalQualification = a.educationalQualification.value_or(QString());
    form.careerBackground = a.careerBackground.value_or(QString());
    form.linkedinProfile = a.linkedinProfile.value_or(QString());
    // An attendee without a supporter value becomes NEUTRAL in the form, and toJson then sends
    // NEUTRAL: opening and saving the form turns "unset" into a stated value.
    form.zelvanSupporter = a.zelvanSupporter ? wireName(*a.zelvanSupporter) : QStringLiteral("NEUTRAL");
    return form;
}

QJsonObject AttendeeFormData::toJson() const
{
    // Blank optional texts are sent as null and not left out, unlike in Attendee::toJson. A text
    // of spaces alone counts as blank. Name and email do not go through here: they are trimmed and
    // sent as texts even when empty.
    const auto textOrNull = [](const QString& text) {
        const QString trimmed = text.trimmed();
        return trimmed.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(trimmed);
    };
    bool isNumber = false;
    // The whole trimmed text must be a decimal number that fits an int: " 12 " gives 12, while an
    // empty text, "12a" or "99999999999" leaves isNumber false and is sent as null.
    const int years = yearsWorkingWithZelvan.trimmed().toInt(&isNumber, 10);
    return QJsonObject {
        {L1("name"), name.trimmed()},
        {L1("email"), email.trimmed()},
        {L1("role"), textOrNull(role)},
        {L1("position"), textOrNull(position)},
        {L1("zelvanSupporter"), zelvanSupporter},
        {L1("understandingOfZelvan"), textOrNull(understandingOfZelvan)},
        {L1("focusAreas"), textOrNull(focusAreas)},
        {L1("yearsWorkingWithZelvan"), isNumber ? QJsonValue(years) : QJsonValue(QJsonValue::Null)},
        {L1("educationalQualification"), textOrNull(educationalQualification)},
        {L1("careerBackground"), textOrNull(careerBackground)},
        {L1("linkedinProfile"), textOrNull(linkedinProfile)},
    };
}

// --- Booking ------------------------------------------------------------------

namespace {

// The keys a booking object may carry, in one table: reading walks the
// object's own keys once and finds each one here.
// clang-format off
#define NIMBREL_BOOKING_KEYS(X)                                                                                        \
    X(id) X(date) X(endDate) X(startTime) X(duration) X(visitType) X(status) X(totalDays) X(bufferBefore)              \
    X(bufferAfter) X(prepStartDate) X(engagementType) X(requesterName) X(employeeId) X(vertical) X(organizationName)    \
    X(organizationType) X(organizationTypeOther) X(organizationDescription) X(objectiveInterest) X(targetAudience)      \
    X(questionnaireAnswers) X(requiresAlignmentCall) X(accountName) X(companyName) X(companySector) X(companyVertical)  \
    X(companySize) X(contactName) X(contactEmail) X(contactPhone) X(contactPosition) X(venue) X(expectedAttendees)     \
    X(overallTheme) X(lastInnovationDay) X(eventType) X(partnerName) X(dealStatus) X(attachHeadApproval)               \
    X(attachments) X(approvedAt) X(rejectionReason) X(rejectedAt) X(editRequestMessage) X(rescheduleRequestMessage)    \
    X(cancellationReason) X(cancelledAt) X(interestArea) X(businessGoal) X(additionalNotes) X(attendees)               \
    X(createdById) X(createdAt) X(updatedAt) X(approvedById) X(rejectedById) X(cancelledById) X(originalBookingId)     \
    X(rescheduledToId) X(revision)
// clang-format on

enum class Key : quint8 {
// The key list is expanded twice, into these enumerators and into kKeyNames, so a key has the same
// position in both and they cannot drift apart. A key is added once, in the list, and then needs
// its case in readBookingInto.
#define NIMBREL_KEY_ENUM(name) name,
    NIMBREL_BOOKING_KEYS(NIMBREL_KEY_ENUM)
#undef NIMBREL_KEY_ENUM
};

// The name is the enumerator's own spelling, so an entry in the list must be written exactly as
// the server writes the key, capitals included.
const L1 kKeyNames[] = {
#define NIMBREL_KEY_NAME(name) L1(#name),
    NIMBREL_BOOKING_KEYS(NIMBREL_KEY_NAME)
#undef NIMBREL_KEY_NAME
};

// Built once and shared between threads in the same way as attendeeKeys.
const KeyIndex& bookingKeys()
{
    static const KeyIndex keys(kKeyNames);
    return keys;
}

// Widened to 64 bits before the shift, because keys from position 32 on would not fit an int. For
// example, `date` at position 1 gives 2 and `status` at position 6 gives 64.
constexpr quint64 bit(Key key)
{
    return quint64(1) << static_cast<int>(key);
}

// The seven keys that a booking must have. Being in this mask only demands presence; that the
// value is usable is checked by the key's own case in the switch.
constexpr quint64 kRequiredKeys = bit(Key::id) | bit(Key::date) | bit(Key::startTime) | bit(Key::duration)
    | bit(Key::status) | bit(Key::createdAt) | bit(Key::updatedAt);
// `seen` holds one bit for each key in a quint64. The list has 61 keys now, so three more fit;
// beyond that bit() would shift too far and `seen` would need another type.
static_assert(std::size(kKeyNames) <= 64, "one bit a key");
static_assert(std::size(kKeyNames) <= RecordRun::kMaxKeys);

// For enumerations that may be unset. Fields that must have a value, such as status and duration,
// call nameIndex directly instead. The cast is right because the tables from namesOf follow the
// enum order.
template <class E, class V> std::optional<E> enumOf(const JsonFields<V>& f, L1 key, const V& v)
{
    const auto index = f.optionalName(key, v, namesOf<E>());
    if (!index)
        return std::nullopt;
    return static_cast<E>(*index);
}

// The reading rules of a booking, over either source, into a new record `b`
// (read in place: a list's element is filled where it lies).
// What reading the bookings of one list remembers from booking to booking.
struct BookingListRuns {
    // Bookings and attendees have different key tables, so each kind has a run of its own. The
    // attendee run goes on across the bookings of the list. Both change while reading, so two
    // threads must not share one BookingListRuns.
    RecordRun bookings {bookingKeys()};
    RecordRun attendees {attendeeKeys()};
};

// `runs` is set while reading the bookings of one list.
template <class V> void readBookingInto(Booking& b, const V& object, BookingListRuns* runs = nullptr)
{
    // Null for a single booking; its keys are then looked up in the shared index, with the same
    // result.
    RecordRun* run = runs ? &runs->bookings : nullptr;
    JsonFields<V> f(L1("booking"));
    const KeyIndex& keys = bookingKeys();
    quint64 seen = 0;
    // Has to come before the first find of this booking, because the run carries over from the
    // previous one.
    if (run)
        run->beginRecord();
    // Only keys present in the object reach the switch. The others leave `b` as it was, so `b`
    // must be a freshly made Booking, or values of an earlier record would remain.
    object.forEachMember([&](const auto& k, const V& v) {
        const int found = run ? run->find(k) : keys.find(k);
        if (found < 0)
            return; // a key this client does not know
        f.within(run, found);
        const auto key = static_cast<Key>(found);
        const L1 name = kKeyNames[static_cast<int>(key)];
        // Catches a key given twice before its second value is read; the source type decides what
        // happens then. A QJsonObject holds each key once, so in practice this concerns the byte
        // source.
        if (seen & bit(key))
            V::repeatedKey();
        seen |= bit(key);
        switch (key) {
        case Key::id:
            b.id = f.requiredText(name, v);
            break;
        case Key::date:
            b.date = f.requiredDateTime(name, v);
            break;
        case Key::endDate:
            b.endDate = f.optionalDateTime(name, v);
            break;
        case Key::startTime:
            b.startTime = f.requiredText(name, v);
            break;
        case Key::duration:
            // nameIndex returns a row of the table and the row is the enum value; status is read
            // in the same way.
            b.duration = static_cast<VisitDuration>(f.nameIndex(name, v, kVisitDurationNames));
            break;
        case Key::visitType:
            // Absent means a tour; the older QUORIN_EXPERIENCE is the full day.
            if (const auto visit = enumOf<VisitType>(f, name, v))
                b.visitType = *visit == VisitType::QUORIN_EXPERIENCE ? VisitType::QUORIN_VISIT_FULLDAY : *visit;
            break;
        case Key::status:
            b.status = static_cast<BookingStatus>(f.nameIndex(name, v, kBookingStatusNames));
            break;
        case Key::totalDays:
            // The 1 applies when the key is present but holds no number, as with null. When the
            // key is absent this line does not run, and the default that Booking itself declares
            // stands. Both buffers work alike, with 0.
            b.totalDays = f.optionalInteger(name, v).value_or(1);
            break;
        case Key::bufferBefore:
            b.bufferBefore = f.optionalInteger(name, v).value_or(0);
            break;
        case Key::bufferAfter:
            b.bufferAfter = f.optionalInteger(name, v).value_or(0);
            break;
        case Key::prepStartDate:
            b.prepStartDate = f.optionalDateTime(name, v);
            break;
        case Key::engagementType:
            b.engagementType = enumOf<EngagementType>(f, name, v);
            // The replacement happens while reading, so later code sees only QUORIN_VISIT, and
            // toJson writes that name back in place of the older one.
            if (b.engagementType == EngagementType::VISIT)
                b.engagementType = EngagementType::QUORIN_VISIT;
            break;
        case Key::requesterName:
            b.requesterName = f.optionalText(name, v);
            break;
        case Key::employeeId:
            b.employeeId = f.optionalText(name, v);
            break;
        case Key::vertical:
            b.vertical = enumOf<ZelvanVertical>(f, name, v);
            break;
        case Key::organizationName:
            b.organizationName = f.optionalText(name, v);
            break;
        case Key::organizationType:
            b.organizationType = enumOf<OrganizationType>(f, name, v);
            break;
        case Key::organizationTypeOther:
            b.organizationTypeOther = f.optionalText(name, v);
            break;
        case Key::organizationDescription:
            b.organizationDescription = f.optionalText(name, v);
            break;
        case Key::objectiveInterest:
            b.objectiveInterest = f.optionalText(name, v);
            break;
        case Key::targetAudience:
            // An unset field and an empty list stay different: without a list the field remains
            // unset and toJson leaves the key out, while [] is kept and written again as [].
            if (f.isOptionalList(name, v)) {
                QList<TargetAudience> list;
                list.reserve(v.size());
                v.forEachElement([&](const V& element) {
                    list.append(static_cast<TargetAudience>(f.nameIndex(name, element, kTargetAudienceNames)));
                });
                b.targetAudience = std::move(list);
            }
            break;
        case Key::questionnaireAnswers:
            b.questionnaireAnswers = f.optionalObject(name, v);
            break;
        case Key::requiresAlignmentCall:
            // Keeps three states, as unset differs from false. attachHeadApproval below has only
            // two and takes false when there is no value.
            b.requiresAlignmentCall = f.optionalFlag(name, v);
            break;
        case Key::accountName:
            // A plain text and not an optional, so null becomes an empty string here, and toJson
            // later writes "" where null had been read.
            b.accountName = f.optionalText(name, v).value_or(QString());
            break;
        case Key::companyName:
            b.companyName = f.optionalText(name, v).value_or(QString());
            break;
        case Key::companySector:
            b.companySector = f.optionalText(name, v);
            break;
        case Key::companyVertical:
            b.companyVertical = f.optionalText(name, v);
            break;
        case Key::companySize:
            b.companySize = f.optionalText(name, v);
            break;
        case Key::contactName:
            b.contactName = f.optionalText(name, v);
            break;
        case Key::contactEmail:
            b.contactEmail = f.optionalText(name, v);
            break;
        case Key::contactPhone:
            b.contactPhone = f.optionalText(name, v);
            break;
        case Key::contactPosition:
            b.contactPosition = f.optionalText(name, v);
            break;
        case Key::venue:
            b.venue = f.optionalText(name, v);
            break;
        case Key::expectedAttendees:
            b.expectedAttendees = f.optionalInteger(name, v).value_or(1);
            break;
        case Key::overallTheme:
            b.overallTheme = f.optionalText(name, v);
            break;
        case Key::lastInnovationDay:
            b.lastInnovationDay = f.optionalDateTime(name, v);
            break;
        case Key::eventType:
            b.eventType = enumOf<EventType>(f, name, v);
            break;
        case Key::partnerName:
            b.partnerName = f.optionalText(name, v);
            break;
        case Key::dealStatus:
            b.dealStatus = enumOf<DealStatus>(f, name, v);
            break;
        case Key::attachHeadApproval:
            b.attachHeadApproval = f.optionalFlag(name, v).value_or(false);
            break;
        case Key::attachments:
            b.attachments = f.optionalTextList(name, v);
            break;
        case Key::approvedAt:
            b.approvedAt = f.optionalDateTime(name, v);
            break;
        case Key::rejectionReason:
            b.rejectionReason = f.optionalText(name, v);
            break;
        case Key::rejectedAt:
            b.rejectedAt = f.optionalDateTime(name, v);
            break;
        case Key::editRequestMessage:
            b.editRequestMessage = f.optionalText(name, v);
            break;
        case Key::rescheduleRequestMessage:
            b.rescheduleRequestMessage = f.optionalText(name, v);
            break;
        case Key::cancellationReason:
            b.cancellationReason = f.optionalText(name, v);
            break;
        case Key::cancelledAt:
            b.cancelledAt = f.optionalDateTime(name, v);
            break;
        case Key::interestArea:
            b.interestArea = f.optionalText(name, v);
            break;
        case Key::businessGoal:
            b.businessGoal = f.optionalText(name, v);
            break;
        case Key::additionalNotes:
            b.additionalNotes = f.optionalText(name, v);
            break;
        case Key::attendees:
            if (f.isOptionalList(name, v)) {
                QList<Attendee> list;
                list.reserve(v.size());
                v.forEachElement([&](const V& element) {
                    // Checked before readAttendee, which walks the members of an object. One
                    // element of another kind fails the whole booking.
                    if (!element.isObject())
                        f.fail(name, L1("must hold only objects"));
                    // Within a list, the attendees of successive bookings share one run; for a
                    // booking read alone the pointer is null.
                    list.append(readAttendee(element, runs ? &runs->attendees : nullptr));
                });
                b.attendees = std::move(list);
            }
            break;
        case Key::createdById:
            b.createdById = f.optionalText(name, v);
            break;
        case Key::createdAt:
            b.createdAt = f.requiredDateTime(name, v);
            break;
        case Key::updatedAt:
            b.updatedAt = f.requiredDateTime(name, v);
            break;
        case Key::revision:
            b.revision = f.optionalInteger(name, v);
            break;
        // Sent by the server, kept by nobody, but they must still be texts or null.
        case Key::approvedById:
        case Key::rejectedById:
        case Key::cancelledById:
        case Key::originalBookingId:
        case Key::rescheduledToId:
            f.checkOptionalText(name, v);
            break;
        }
    });
    // A single mask test settles the usual case, and the loop runs only to find which name to
    // report. It follows the order of the key list: with startTime and updatedAt both missing, the
    // failure names startTime.
    if ((seen & kRequiredKeys) != kRequiredKeys) {
        for (std::size_t i = 0; i < std::size(kKeyNames); ++i) {
            if ((kRequiredKeys & ~seen) & bit(static_cast<Key>(i)))
                f.fail(kKeyNames[i], L1("is missing"));
        }
    }
}

// For one booking on its own, hence without runs.
template <class V> Booking readBooking(const V& object)
{
    Booking b;
    readBookingInto(b, object);
    return b;
}

// The step shared by the one-pass and the threaded reading, so a list element that is not an
// object fails with the same message in both.
template <class V> void readBookingElement(Booking& b, const V& element, BookingListRuns* runs)
{
    if (!element.isObject())
        throw RecordFormatException(QStringLiteral("booking list: every element must be a booking object"));
    readBookingInto(b, element, runs);
}

// A long list from the bytes is read in parts on as many threads as the
// machine has cores (at most four, each part at least kPartSize bookings):
// the document is only read, each part has its own runs and writes its own
// bookings. A failure is that of the first failing booking in list order, as
// when the list is read in one pass.
constexpr qsizetype kPartSize = 2000;

// Needs at least one part, as the calling thread reads part 0 itself. The caller has checked that
// `list` is an array. The result equals that of a single pass, in the same order.
QList<Booking> readBookingListInParts(const JsonBytesValue& list, int parts)
{
    // Gathered first so that each thread can go straight to its own range by index; forEachElement
    // only walks from the start.
    std::vector<JsonBytesValue> elements;
    elements.reserve(std::size_t(list.size()));
    list.forEachElement([&](const JsonBytesValue& element) { elements.push_back(element); });
    const qsizetype n = qsizetype(elements.size());
    // All n bookings exist before a thread starts, so the list does not grow or move while it is
    // being filled.
    QList<Booking> bookings(n);
    // Taken once on this thread: the non-const data() of a QList may detach, so the threads must
    // not call it themselves. They write through this pointer, each to different elements.
    Booking* out = bookings.data();
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(parts));
    const auto readPart = [&](int part) {
        // Multiplying before dividing makes the ranges meet without gap or overlap. With 7001
        // bookings in 3 parts the bounds are 0, 2333, 4667 and 7001, so the sizes differ by at
        // most one.
        const qsizetype from = n * part / parts;
        const qsizetype to = n * (part + 1) / parts;
        BookingListRuns runs;
        // An exception that leaves a thread's function ends the program, so it is stored and
        // rethrown later on the calling thread. The part stops at its first failure; the other
        // parts run on to their end.
        try {
            for (qsizetype i = from; i < to; ++i)
                readBookingElement(out[i], elements[std::size_t(i)], &runs);
        } catch (...) {
            failures[std::size_t(part)] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(std::size_t(parts - 1));
    // Starts at 1 because part 0 runs on the calling thread, which would otherwise just wait.
    for (int part = 1; part < parts; ++part)
        helpers.emplace_back(readPart, part);
    readPart(0);
    // All helpers must have ended before anything is thrown or returned: they use local variables
    // of this function by reference, and destroying a std::thread that is still joinable ends the
    // program.
    for (std::thread& helper : helpers)
        helper.join();
    // Parts cover rising ranges and each keeps its first failure, so the first one set here
    // belongs to the earliest bad booking. If parts 1 and 3 both failed, the failure of part 1 is
    // thrown, whichever happened first in time.
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    return bookings;
}

template <class V> QList<Booking> readBookingList(const V& list)
{
    if (!list.isArray())
        throw RecordFormatException(QStringLiteral("booking list: expected a list of bookings"));
    // Only the byte source is split; a list held as a QJsonValue is read in one pass whatever its
    // length.
    if constexpr (std::is_same_v<V, JsonBytesValue>) {
        // The smallest of the three limits wins. 3999 bookings give 3999 / 2000 = 1 and stay on
        // this thread, 4000 give 2 parts, and 9000 on eight cores give 4. A single core also leads
        // to one pass.
        const int parts = int(std::min<qsizetype>({QThread::idealThreadCount(), 4, list.size() / kPartSize}));
        if (parts > 1)
            return readBookingListInParts(list, parts);
    }
    QList<Booking> bookings;
    bookings.reserve(list.size());
    BookingListRuns runs;
    // Each booking is added empty and then filled where it lies, which avoids a copy. If one
    // fails, the exception drops the whole list, so a caller does not get a partly filled one.
    list.forEachElement([&](const V& element) { readBookingElement(bookings.emplaceBack(), element, &runs); });
    return bookings;
}

} // namespace

Booking Booking::fromJson(const QJsonObject& json)
{
    return readBooking(QJsonSource(json));
}

Booking Booking::fromJson(const JsonBytesValue& object)
{
    return readBooking(object);
}

// Takes a QJsonValue and not a QJsonArray, so an answer that is not a list is reported by
// readBookingList as a RecordFormatException.
QList<Booking> Booking::listFromJson(const QJsonValue& list)
{
    return readBookingList(QJsonSource(list));
}

QList<Booking> Booking::listFromJson(const JsonBytesValue& list)
{
    return readBookingList(list);
}

// Writes the fields that describe the visit. The id, the status, the revision, the creation and
// update data, and the approval, rejection and cancellation details are left out, so the result
// cannot be read back with fromJson, which requires several of them.
QJsonObject Booking::toJson() const
{
    QJsonObject json {
        {L1("date"), isoDatePart(date)},
        {L1("startTime"), startTime},
        {L1("duration"), wireName(duration)},
        {L1("visitType"), wireName(visitType)},
        {L1("totalDays"), totalDays},
        {L1("bufferBefore"), bufferBefore},
        {L1("bufferAfter"), bufferAfter},
        {L1("accountName"), accountName},
        {L1("companyName"), companyName},
        {L1("expectedAttendees"), expectedAttendees},
        {L1("attachHeadApproval"), attachHeadApproval},
    };
    // From here on a key appears only if its field is set. Dates lose their time of day, so a
    // value read with a time does not come back unchanged.
    putDate(json, L1("endDate"), endDate);
    putDate(json, L1("prepStartDate"), prepStartDate);
    putEnum(json, L1("engagementType"), engagementType);
    putText(json, L1("requesterName"), requesterName);
    putText(json, L1("employeeId"), employeeId);
    putEnum(json, L1("vertical"), vertical);
    putText(json, L1("organizationName"), organizationName);
    putEnum(json, L1("organizationType"), organizationType);
    putText(json, L1("organizationTypeOther"), organizationTypeOther);
    putText(json, L1("organizationDescription"), organizationDescription);
    putText(json, L1("objectiveInterest"), objectiveInterest);
    // Tests whether the list is set, not whether it has elements: an empty list is written as [].
    // Attachments and attendees follow the same rule.
    if (targetAudience) {
        QJsonArray names;
        for (TargetAudience a : *targetAudience)
            names.append(wireName(a));
        json.insert(L1("targetAudience"), names);
    }
    if (questionnaireAnswers)
        json.insert(L1("questionnaireAnswers"), *questionnaireAnswers);
    if (requiresAlignmentCall)
        json.insert(L1("requiresAlignmentCall"), *requiresAlignmentCall);
    putText(json, L1("companySector"), companySector);
    putText(json, L1("companyVertical"), companyVertical);
    putText(json, L1("companySize"), companySize);
    putText(json, L1("contactName"), contactName);
    putText(json, L1("contactEmail"), contactEmail);
    putText(json, L1("contactPhone"), contactPhone);
    putText(json, L1("contactPosition"), contactPosition);
    putText(json, L1("venue"), venue);
    putText(json, L1("overallTheme"), overallTheme);
    putDate(json, L1("lastInnovationDay"), lastInnovationDay);
    putEnum(json, L1("eventType"), eventType);
    putText(json, L1("partnerName"), partnerName);
    putEnum(json, L1("dealStatus"), dealStatus);
    if (attachments)
        json.insert(L1("attachments"), QJsonArray::fromStringList(*attachments));
    putText(json, L1("interestArea"), interestArea);
    putText(json, L1("businessGoal"), businessGoal);
    putText(json, L1("additionalNotes"), additionalNotes);
    // Each attendee is written by Attendee::toJson and therefore without its id.
    if (attendees) {
        QJsonArray list;
        for (const Attendee& a : *attendees)
            list.append(a.toJson());
        json.insert(L1("attendees"), list);
    }
    return json;
}

} // namespace nimbrel
