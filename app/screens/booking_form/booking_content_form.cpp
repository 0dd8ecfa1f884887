/*
 * Holds the content of a booking while it is edited in two steps, 3 for the base information and
 * attendees and 4 for the questions. Opening a booking overwrites the whole state and emits one
 * shared signal at the end. The main button then validates the current step and either moves on or
 * calls the virtual save. A derived class sends the data, building its request from the field
 * lists made here. The attendees live in their own model, which does its own validation and
 * signalling.
 */
#include "booking_content_form.h"

#include "screens/booking_flow/booking_choices.h"
#include "screens/booking_flow/booking_flow_service.h"

#include <QtCore/QJsonArray>
#include <QtCore/QLocale>

namespace nimbrel {

namespace {

using L1 = QLatin1StringView;

// Pairs of answer key and question text. The keys also index the answers map and end up in the
// request, so changing one affects how stored answers are matched on opening.
const char* const kContentQuestions[][2] = {
    {"q1", "1. What are the main technology areas you want to explore?"},
    {"q2", "2. What are your key business challenges or focus areas?"},
    {"q3", "3. Who will be attending and what are their roles?"},
    {"q4", "4. What specific problems are you looking to solve?"},
    {"q5", "5. What do you hope to take away from this session?"},
};

// Puts in every question key with an empty text. The set of keys then stays fixed: open and
// setAnswer accept only keys already in the map, and answersComplete sees unanswered questions as
// blank entries.
QVariantMap emptyContentAnswers()
{
    QVariantMap answers;
    for (const auto& q : kContentQuestions)
        answers.insert(QLatin1String(q[0]), QString());
    return answers;
}

// Builds value and label pairs for a selection list, in the order of the given values. The value
// is the wire name, the form in which the choice is stored in the members and sent.
template <class E> QVariantList contentOptionsOf(const QList<E>& values, QString (*label)(E))
{
    QVariantList options;
    for (E v : values)
        options.append(QVariantMap {{QStringLiteral("value"), wireName(v)}, {QStringLiteral("label"), label(v)}});
    return options;
}

// Has the one-argument signature that contentOptionsOf takes for its label function.
QString contentAudienceLabel(TargetAudience a)
{
    return targetAudienceLabel(a);
}

} // namespace

QJsonObject toObject(const BookingContentForm::Fields& fields)
{
    QJsonObject object;
    for (const auto& [key, value] : fields)
        object.insert(key, value);
    return object;
}

BookingContentForm::BookingContentForm(QObject* parent)
    : PageController(parent)
    , m_answers(emptyContentAnswers())
{
}

Booking BookingContentForm::fromContent(const QJsonObject& content)
{
    QJsonObject json = content;
    const QString never = QStringLiteral("1970-01-01T00:00:00.000Z");
    // The test is for a string, not for presence, so a null or a number is replaced as well as a
    // missing key.
    if (!json.value(L1("id")).isString())
        json.insert(L1("id"), QString());
    if (!json.value(L1("status")).isString())
        json.insert(L1("status"), QStringLiteral("CREATED"));
    if (!json.value(L1("createdAt")).isString())
        json.insert(L1("createdAt"), never);
    if (!json.value(L1("updatedAt")).isString())
        json.insert(L1("updatedAt"), never);
    if (json.value(L1("attendees")).isArray()) {
        QJsonArray attendees = json.value(L1("attendees")).toArray();
        for (qsizetype i = 0; i < attendees.size(); ++i) {
            // An entry that is not an object turns into an empty object here and then gets an
            // empty id.
            QJsonObject attendee = attendees.at(i).toObject();
            if (!attendee.value(L1("id")).isString())
                attendee.insert(L1("id"), QString());
            attendees.replace(i, attendee);
        }
        json.insert(L1("attendees"), attendees);
    }
    return Booking::fromJson(json);
}

// Takes a Booking value directly and treats anything else as a map. A map that is empty, or a
// value that does not convert to one, leaves the form as it is. A parse failure is shown as an
// error before any field is assigned, because fromContent finishes before the other overload
// starts.
void BookingContentForm::open(const QVariant& booking)
{
    if (booking.metaType() == QMetaType::fromType<Booking>()) {
        open(booking.value<Booking>());
        return;
    }
    const QJsonObject content = QJsonObject::fromVariantMap(booking.toMap());
    if (content.isEmpty())
        return;
    try {
        open(fromContent(content));
    } catch (const std::exception& e) {
        showError(failureText(e));
    }
}

void BookingContentForm::open(const Booking& b)
{
    m_id = b.id;
    m_date = b.date.date();
    m_startTime = b.startTime;
    m_step = 3;
    m_saving = false;
    // A booking without an engagement type gets one from its visit type: INNOVATION_EXCHANGE stays
    // that, and every other visit type becomes QUORIN_VISIT.
    if (b.engagementType)
        m_engagementType = wireName(*b.engagementType);
    else
        m_engagementType = b.visitType == VisitType::INNOVATION_EXCHANGE ? QStringLiteral("INNOVATION_EXCHANGE")
                                                                         : QStringLiteral("QUORIN_VISIT");
    // The visit type is kept only for a QUORIN_VISIT and is empty for other engagements.
    // questionnaireNeeded reads both values, so the engagement type has to be settled first.
    m_visitType = m_engagementType == QLatin1String("QUORIN_VISIT") ? wireName(b.visitType) : QString();
    m_name = b.requesterName.value_or(QString());
    m_employeeId = b.employeeId.value_or(QString());
    m_organizationName = b.organizationName.value_or(b.companyName);
    m_organizationTypeOther = b.organizationTypeOther.value_or(QString());
    m_description = b.organizationDescription.value_or(QString());
    m_objective = b.objectiveInterest.value_or(QString());
    m_vertical = b.vertical ? wireName(*b.vertical) : QString();
    m_organizationType = b.organizationType ? wireName(*b.organizationType) : QString();
    m_targetAudience.clear();
    for (TargetAudience a : b.targetAudience.value_or(QList<TargetAudience>()))
        m_targetAudience.append(wireName(a));
    QList<AttendeeFormData> forms;
    for (const Attendee& a : b.attendees.value_or(QList<Attendee>()))
        forms.append(AttendeeFormData::fromAttendee(a));
    m_attendees.reset(forms);
    // Starting from blank answers keeps those of a previously opened booking from showing through.
    // Saved keys that match no question are skipped, and a value that is not a string is turned
    // into text, so the number 5 becomes "5".
    m_answers = emptyContentAnswers();
    if (b.questionnaireAnswers) {
        for (auto it = b.questionnaireAnswers->begin(); it != b.questionnaireAnswers->end(); ++it) {
            if (m_answers.contains(it.key()))
                m_answers.insert(
                    it.key(), it.value().isString() ? it.value().toString() : it.value().toVariant().toString());
        }
    }
    m_errors.clear();
    Q_EMIT changed();
}

// Both inputs are set only in open, so the result stays the same while one booking is being
// edited.
bool BookingContentForm::questionnaireNeeded() const
{
    return BookingFlowService::questionnaireRequired(m_engagementType, m_visitType);
}

QString BookingContentForm::mainButtonText() const
{
    return m_step == 3 && questionnaireNeeded() ? QStringLiteral("Next") : QStringLiteral("Update Booking");
}

QString BookingContentForm::dateText() const
{
    // The locale is fixed, so the names of day and month are English whatever the system language
    // is.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(m_date, QStringLiteral("ddd, MMM d, yyyy"));
}

void BookingContentForm::setTargetAudience(const QStringList& names)
{
    // The comparison includes order: the same names in another order count as a change.
    if (m_targetAudience == names)
        return;
    m_targetAudience = names;
    Q_EMIT changed();
}

void BookingContentForm::removeAudience(const QString& name)
{
    if (m_targetAudience.removeAll(name) > 0)
        Q_EMIT changed();
}

void BookingContentForm::setAnswer(const QString& key, const QString& text)
{
    if (!m_answers.contains(key) || m_answers.value(key).toString() == text)
        return;
    m_answers.insert(key, text);
    Q_EMIT changed();
}

// While the flag is set, next and back do nothing, so the step cannot change under a running save.
void BookingContentForm::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    Q_EMIT changed();
}

QVariantList BookingContentForm::questions()
{
    QVariantList list;
    for (const auto& q : kContentQuestions)
        list.append(
            QVariantMap {{QStringLiteral("key"), QLatin1String(q[0])}, {QStringLiteral("text"), QLatin1String(q[1])}});
    return list;
}

QVariantList BookingContentForm::verticalOptions()
{
    return contentOptionsOf(allValues<ZelvanVertical>(), &zelvanVerticalLongLabel);
}

QVariantList BookingContentForm::organizationTypeOptions()
{
    // Uses its own selection order, unlike the other option lists, which follow allValues.
    return contentOptionsOf(organizationTypeSelectionOrder(), &organizationTypeLabel);
}

QVariantList BookingContentForm::audienceOptions()
{
    return contentOptionsOf(allValues<TargetAudience>(), &contentAudienceLabel);
}

QVariantList BookingContentForm::supporterOptions()
{
    return contentOptionsOf(allValues<ZelvanSupporter>(), &zelvanSupporterLabel);
}

// Checks the base information and the attendees together and stores the errors for display. The
// base errors are recomputed only here, so a corrected field keeps its mark until the next call or
// until a booking is opened.
bool BookingContentForm::validateForm()
{
    const QVariantMap errors = booking_rules::baseInformationErrors(
        {m_name, m_employeeId, m_vertical, m_organizationName, m_organizationType, m_organizationTypeOther});
    // Runs before the result is combined, so the attendee cards are marked even when the base
    // information already fails.
    const bool attendeesHold = m_attendees.validate();
    if (errors != m_errors) {
        m_errors = errors;
        Q_EMIT changed();
    }
    return errors.isEmpty() && attendeesHold;
}

bool BookingContentForm::answersComplete() const
{
    for (const QVariant& answer : std::as_const(m_answers)) {
        if (answer.toString().trimmed().isEmpty())
            return false;
    }
    return true;
}

// Step 3 must validate before the form goes to step 4, or straight to save when no questionnaire
// is needed. Step 4 checks only the answers, since it is entered through a valid step 3. Calls
// during a save are ignored.
void BookingContentForm::next()
{
    if (m_saving)
        return;
    if (m_step == 3) {
        if (!validateForm()) {
            showError(QStringLiteral("Please fill in all required fields"));
            return;
        }
        if (questionnaireNeeded()) {
            m_step = 4;
            Q_EMIT changed();
            return;
        }
        save();
        return;
    }
    if (!answersComplete()) {
        showError(QStringLiteral("Please answer all questions"));
        return;
    }
    save();
}

// Only the step changes, so answers already typed are still there on the next visit to step 4.
void BookingContentForm::back()
{
    if (m_step == 4 && !m_saving) {
        m_step = 3;
        Q_EMIT changed();
    }
}

// Free text is trimmed, while the chosen wire names go in as they are. Some keys depend on the
// content: organizationTypeOther is added only for the type OTHER, and a blank description or
// objective leaves its key out. The audience is always present, as an empty array if nothing is
// chosen.
BookingContentForm::Fields BookingContentForm::baseInformationFields() const
{
    Fields fields;
    fields.append({QStringLiteral("requesterName"), m_name.trimmed()});
    fields.append({QStringLiteral("employeeId"), m_employeeId.trimmed()});
    fields.append({QStringLiteral("vertical"), m_vertical});
    fields.append({QStringLiteral("organizationName"), m_organizationName.trimmed()});
    fields.append({QStringLiteral("organizationType"), m_organizationType});
    if (m_organizationType == QLatin1String("OTHER"))
        fields.append({QStringLiteral("organizationTypeOther"), m_organizationTypeOther.trimmed()});
    if (!m_description.trimmed().isEmpty())
        fields.append({QStringLiteral("organizationDescription"), m_description.trimmed()});
    if (!m_objective.trimmed().isEmpty())
        fields.append({QStringLiteral("objectiveInterest"), m_objective.trimmed()});
    fields.append({QStringLiteral("targetAudience"), QJsonArray::fromStringList(m_targetAudience)});
    return fields;
}

QJsonObject BookingContentForm::answersObject() const
{
    return QJsonObject::fromVariantMap(m_answers);
}

// With three forms the result is an array of three and expectedAttendees 3; with none there is no
// attendees key and expectedAttendees is 1.
BookingContentForm::Fields BookingContentForm::attendeeFields() const
{
    Fields fields;
    const QList<AttendeeFormData>& forms = m_attendees.forms();
    if (!forms.isEmpty()) {
        QJsonArray attendees;
        for (const AttendeeFormData& form : forms)
            attendees.append(form.toJson());
        fields.append({QStringLiteral("attendees"), attendees});
    }
    fields.append({QStringLiteral("expectedAttendees"), forms.isEmpty() ? 1 : int(forms.size())});
    return fields;
}

} // namespace nimbrel
