#include "booking_form_controller.h"

#include "my_app.h"
#include "screens/booking_flow/booking_choices.h"
#include "screens/booking_flow/booking_flow_service.h"
#include "services/api_service.h"
#include "utils/toast_notification.h"

#include <QtCore/QJsonArray>
#include <QtCore/QLocale>

namespace nimbrel {

namespace {

using L1 = QLatin1StringView;

const char* const kQuestions[][2] = {
    {"q1", "1. What are the main technology areas you want to explore?"},
    {"q2", "2. What are your key business challenges or focus areas?"},
    {"q3", "3. Who will be attending and what are their roles?"},
    {"q4", "4. What specific problems are you looking to solve?"},
    {"q5", "5. What do you hope to take away from this session?"},
};

QVariantMap emptyAnswers()
{
    QVariantMap answers;
    for (const auto& q : kQuestions)
        answers.insert(QLatin1String(q[0]), QString());
    return answers;
}

template <class E> QVariantList optionsOf(const QList<E>& values, QString (*label)(E))
{
    QVariantList options;
    for (E v : values)
        options.append(QVariantMap {{QStringLiteral("value"), wireName(v)}, {QStringLiteral("label"), label(v)}});
    return options;
}

QString audienceLabel(TargetAudience a)
{
    return targetAudienceLabel(a);
}

} // namespace

BookingFormController::BookingFormController(QObject* parent)
    : PageController(parent)
    , m_answers(emptyAnswers())
{
}

void BookingFormController::open(const QVariant& booking)
{
    if (booking.canConvert<Booking>())
        open(booking.value<Booking>());
}

void BookingFormController::open(const Booking& b)
{
    m_id = b.id;
    m_date = b.date.date();
    const QStringList clock = b.startTime.split(QLatin1Char(':'));
    m_time = clock.size() == 2 ? QTime(clock[0].toInt(), clock[1].toInt()) : QTime();
    m_step = 3;
    m_saving = false;
    if (b.engagementType)
        m_engagementType = wireName(*b.engagementType);
    else
        m_engagementType = b.visitType == VisitType::INNOVATION_EXCHANGE ? QStringLiteral("INNOVATION_EXCHANGE")
                                                                         : QStringLiteral("QUORIN_VISIT");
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
    m_answers = emptyAnswers();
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

bool BookingFormController::questionnaireNeeded() const
{
    return BookingFlowService::questionnaireRequired(m_engagementType, m_visitType);
}

QString BookingFormController::mainButtonText() const
{
    return m_step == 3 && questionnaireNeeded() ? QStringLiteral("Next") : QStringLiteral("Update Booking");
}

QString BookingFormController::stepTitle() const
{
    return m_step == 3 ? QStringLiteral("Base Information") : QStringLiteral("Questionnaire");
}

QString BookingFormController::stepSubtitle() const
{
    return m_step == 3 ? QStringLiteral("Provide organization and requester details")
                       : QStringLiteral("Answer questions to help us prepare");
}

QString BookingFormController::dateText() const
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(m_date, QStringLiteral("ddd, MMM d, yyyy"));
}

QString BookingFormController::timeText() const
{
    return QLocale().toString(m_time, QLocale::ShortFormat);
}

void BookingFormController::setTargetAudience(const QStringList& names)
{
    if (m_targetAudience == names)
        return;
    m_targetAudience = names;
    Q_EMIT changed();
}

void BookingFormController::removeAudience(const QString& name)
{
    if (m_targetAudience.removeAll(name) > 0)
        Q_EMIT changed();
}

void BookingFormController::setAnswer(const QString& key, const QString& text)
{
    if (!m_answers.contains(key) || m_answers.value(key).toString() == text)
        return;
    m_answers.insert(key, text);
    Q_EMIT changed();
}

QVariantList BookingFormController::questions()
{
    QVariantList list;
    for (const auto& q : kQuestions)
        list.append(
            QVariantMap {{QStringLiteral("key"), QLatin1String(q[0])}, {QStringLiteral("text"), QLatin1String(q[1])}});
    return list;
}

QVariantList BookingFormController::verticalOptions()
{
    return optionsOf(allValues<ZelvanVertical>(), &zelvanVerticalLongLabel);
}

QVariantList BookingFormController::organizationTypeOptions()
{
    return optionsOf(organizationTypeSelectionOrder(), &organizationTypeLabel);
}

QVariantList BookingFormController::audienceOptions()
{
    return optionsOf(allValues<TargetAudience>(), &audienceLabel);
}

QVariantList BookingFormController::supporterOptions()
{
    return optionsOf(allValues<ZelvanSupporter>(), &zelvanSupporterLabel);
}

bool BookingFormController::validateForm()
{
    const QVariantMap errors = booking_rules::baseInformationErrors(
        {m_name, m_employeeId, m_vertical, m_organizationName, m_organizationType, m_organizationTypeOther});
    const bool attendeesHold = m_attendees.validate();
    if (errors != m_errors) {
        m_errors = errors;
        Q_EMIT changed();
    }
    return errors.isEmpty() && attendeesHold;
}

void BookingFormController::next()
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
        _submitForm();
        return;
    }
    for (const QVariant& answer : std::as_const(m_answers)) {
        if (answer.toString().trimmed().isEmpty()) {
            showError(QStringLiteral("Please answer all questions"));
            return;
        }
    }
    _submitForm();
}

void BookingFormController::back()
{
    if (m_step == 4 && !m_saving) {
        m_step = 3;
        Q_EMIT changed();
    }
}

QJsonObject BookingFormController::buildBody() const
{
    const bool needed = questionnaireNeeded();
    const QString engagement
        = m_engagementType == QLatin1String("QUORIN_VISIT") || m_engagementType == QLatin1String("INNOVATION_EXCHANGE")
        ? m_engagementType
        : QStringLiteral("HACKATHON");
    QJsonObject body;
    body.insert(L1("engagementType"), engagement);
    body.insert(L1("visitType"),
        engagement == QLatin1String("QUORIN_VISIT")              ? QJsonValue(m_visitType)
            : engagement == QLatin1String("INNOVATION_EXCHANGE") ? QJsonValue(QStringLiteral("INNOVATION_EXCHANGE"))
                                                                 : QJsonValue(QStringLiteral("QUORIN_TOUR")));
    body.insert(L1("requesterName"), m_name.trimmed());
    body.insert(L1("employeeId"), m_employeeId.trimmed());
    body.insert(L1("vertical"), m_vertical);
    body.insert(L1("organizationName"), m_organizationName.trimmed());
    body.insert(L1("organizationType"), m_organizationType);
    if (m_organizationType == QLatin1String("OTHER"))
        body.insert(L1("organizationTypeOther"), m_organizationTypeOther.trimmed());
    if (!m_description.trimmed().isEmpty())
        body.insert(L1("organizationDescription"), m_description.trimmed());
    if (!m_objective.trimmed().isEmpty())
        body.insert(L1("objectiveInterest"), m_objective.trimmed());
    body.insert(L1("targetAudience"), QJsonArray::fromStringList(m_targetAudience));
    if (needed)
        body.insert(L1("questionnaireAnswers"), QJsonObject::fromVariantMap(m_answers));
    body.insert(L1("requiresAlignmentCall"), needed);
    const QList<AttendeeFormData>& forms = m_attendees.forms();
    if (!forms.isEmpty()) {
        QJsonArray attendees;
        for (const AttendeeFormData& form : forms)
            attendees.append(form.toJson());
        body.insert(L1("attendees"), attendees);
    }
    body.insert(L1("expectedAttendees"), forms.isEmpty() ? 1 : int(forms.size()));
    body.insert(L1("companyName"), m_organizationName.trimmed());
    body.insert(L1("accountName"), m_organizationName.trimmed());
    return body;
}

QCoro::Task<> BookingFormController::_submitForm()
{
    MyApp* root = app();
    if (!root || m_saving)
        co_return;
    if (!validateForm()) {
        showError(QStringLiteral("Please fill in all required fields"));
        co_return;
    }
    m_saving = true;
    Q_EMIT changed();
    const auto alive = this->alive();
    try {
        auto update = root->apiService()->updateBooking(m_id, buildBody());
        co_await std::move(update);
    } catch (const std::exception& e) {
        if (!alive)
            co_return;
        m_saving = false;
        Q_EMIT changed();
        ToastNotification::forRoot(root)->show(
            QStringLiteral("Error: ") + failureText(e), ToastNotification::ToastType::Error, 5000);
        co_return;
    }
    if (!alive)
        co_return;
    m_saving = false;
    Q_EMIT changed();
    showSuccess(QStringLiteral("Booking updated successfully! Status changed to Under Review."));
    Q_EMIT closed(true);
}

} // namespace nimbrel
