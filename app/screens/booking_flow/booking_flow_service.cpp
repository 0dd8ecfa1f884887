/*
 * Runs the booking wizard as a state machine, from the engagement through visit, period, base
 * information and questionnaire to the request that creates the booking. The current step decides
 * which handler may act: a choice or a back press meant for another step is ignored. Choices
 * collect in members until the request body is built from them. The opener's callbacks show the
 * period picker, load availability, receive the time and tell whether the opening screen is still
 * there. A second flag, "plain", marks the way back from base information, where new choices
 * return directly to it.
 */
#include "booking_flow_service.h"

#include "my_app.h"
#include "providers/auth_provider.h"
#include "router/app_router.h"
#include "services/api_service.h"
#include "services/navigation_service.h"
#include "utils/toast_notification.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace nimbrel {

namespace {

using L1 = QLatin1StringView;

const QString kQuorinVisit = QStringLiteral("QUORIN_VISIT");
const QString kInnovationExchange = QStringLiteral("INNOVATION_EXCHANGE");
const QString kHackathon = QStringLiteral("HACKATHON");
const QString kQuorinTour = QStringLiteral("QUORIN_TOUR");
const QString kFullDay = QStringLiteral("QUORIN_VISIT_FULLDAY");

constexpr int kSuccessMs = 2000;
constexpr int kErrorMs = 5000;

} // namespace

BookingFlowService::BookingFlowService(QObject* parent)
    : PageController(parent)
{
}

// Old choices are cleared before the first step is shown, so nothing from an earlier run can slip
// into the new booking.
void BookingFlowService::startBookingFlowWithPeriodSelection(Opener opener, QDate selectedDate)
{
    m_opener = std::move(opener);
    m_date = selectedDate;
    _clearChoices();
    _setStep(Step::Engagement);
}

// Of the Quorin visits only the full day needs the questionnaire; a tour, or a visit type not
// chosen yet, does not.
bool BookingFlowService::questionnaireRequired(const QString& engagementType, const QString& visitType)
{
    return engagementType == kInnovationExchange || engagementType == kHackathon
        || (engagementType == kQuorinVisit && visitType == kFullDay);
}

bool BookingFlowService::questionnaireRequired() const
{
    return questionnaireRequired(engagementType(), visitType());
}

void BookingFlowService::engagementChosen(const QString& value)
{
    if (m_step != Step::Engagement)
        return;
    m_engagementType = value;
    // After going back from base information the time is already fixed, so only the engagement is
    // replaced and the period step is not repeated.
    if (m_plain) {
        if (value == kQuorinVisit)
            _setStep(Step::Visit, true);
        else
            _toBaseInfo();
        return;
    }
    // Passing through no step signals the end of the current sheet before the next one is
    // announced.
    _setStep(Step::None);
    if (value == kQuorinVisit) {
        _setStep(Step::Visit);
        return;
    }
    // These engagements have no visit step, so the visit type takes the engagement's own name and
    // the start is set to 09:00.
    m_visitType = value == kInnovationExchange ? kInnovationExchange : kHackathon;
    _fixTime(QTime(9, 0));
    _toBaseInfo();
}

void BookingFlowService::visitChosen(const QString& value)
{
    if (m_step != Step::Visit)
        return;
    m_visitType = value;
    if (m_plain) {
        _toBaseInfo();
        return;
    }
    _setStep(Step::None);
    // Only the tour lets the visitor pick a time; the full day starts at 09:00.
    if (value == kQuorinTour) {
        _openPeriodStep();
        return;
    }
    _fixTime(QTime(9, 0));
    _toBaseInfo();
}

void BookingFlowService::visitBack()
{
    if (m_step != Step::Visit)
        return;
    // The flag is handed on, so stepping back further does not lose the direct way to base
    // information.
    _setStep(Step::Engagement, m_plain);
}

void BookingFlowService::_openPeriodStep()
{
    // The picker cannot work without a day and both callbacks, so the flow ends here with a
    // message instead of showing an empty step.
    if (!m_date.isValid() || !m_opener.loadAvailability || !m_opener.showPeriodPicker) {
        _setStep(Step::None);
        if (app())
            ToastNotification::forRoot(app())->show(
                QStringLiteral("Missing booking configuration"), ToastNotification::ToastType::Error);
        return;
    }
    // The step is set before the callbacks run, because periodChosen() would ignore an answer
    // arriving from within them.
    _setStep(Step::Period);
    m_opener.showPeriodPicker(m_date);
    m_opener.loadAvailability(m_date, m_visitType.value_or(kQuorinTour));
}

void BookingFlowService::periodChosen(int hour, int minute)
{
    // An impossible time such as 24:00 is ignored and the period step stays open.
    if (m_step != Step::Period || !QTime::isValid(hour, minute, 0))
        return;
    _fixTime(QTime(hour, minute));
    _toBaseInfo();
}

void BookingFlowService::periodBack()
{
    if (m_step != Step::Period)
        return;
    _setStep(m_engagementType == kQuorinVisit ? Step::Visit : Step::Engagement);
}

void BookingFlowService::baseInfoSubmitted(const QJsonObject& baseInformation)
{
    if (m_step != Step::BaseInfo)
        return;
    m_baseInfo = baseInformation;
    _setStep(Step::None);
    // Decided from the engagement and visit chosen last, so a choice changed on the way back is
    // respected.
    if (questionnaireRequired()) {
        _setStep(Step::Questionnaire);
        return;
    }
    _submitBooking();
}

void BookingFlowService::baseInfoBack()
{
    if (m_step != Step::BaseInfo)
        return;
    // The flag makes the next choice lead straight back here instead of through the period step.
    _setStep(m_engagementType == kQuorinVisit ? Step::Visit : Step::Engagement, true);
}

void BookingFlowService::questionnaireSubmitted(const QJsonObject& answers)
{
    if (m_step != Step::Questionnaire)
        return;
    m_answers = answers;
    _setStep(Step::None);
    _submitBooking();
}

void BookingFlowService::questionnaireBack()
{
    if (m_step != Step::Questionnaire)
        return;
    _setStep(Step::BaseInfo);
}

void BookingFlowService::dismiss()
{
    // Closes the sheet only: the choices remain until the next start, and a request already under
    // way continues.
    _setStep(Step::None);
}

void BookingFlowService::_setStep(Step step, bool plain)
{
    if (m_step == step && m_plain == plain)
        return;
    m_step = step;
    m_plain = plain;
    Q_EMIT changed();
}

void BookingFlowService::_fixTime(QTime time)
{
    m_time = time;
    if (m_opener.timeChosen)
        m_opener.timeChosen(time);
}

void BookingFlowService::_toBaseInfo()
{
    // If the opening screen has gone meanwhile, the flow ends quietly instead of showing a sheet
    // over something else.
    _setStep(_openerShown() ? Step::BaseInfo : Step::None);
}

bool BookingFlowService::_openerShown() const
{
    // An opener without this callback counts as shown.
    return !m_opener.isShown || m_opener.isShown();
}

void BookingFlowService::_clearChoices()
{
    m_engagementType.reset();
    m_visitType.reset();
    m_baseInfo.reset();
    m_answers.reset();
    // Signalled here as well, because _setStep() stays silent when the step does not change.
    Q_EMIT changed();
}

// Insertion order matters, since a later insert replaces an equal key: base information can
// override the scheduling fields, and the fields after it override base information. A tour at
// 10:30 yields "10:30", TWO_HOURS and QUORIN_TOUR; a hackathon at 09:00 yields "09:00",
// EIGHT_HOURS and also QUORIN_TOUR.
QJsonObject BookingFlowService::_buildBookingData() const
{
    const QString engagement = engagementType();
    const QString sentEngagement
        = engagement == kQuorinVisit || engagement == kInnovationExchange ? engagement : kHackathon;
    const bool tour = sentEngagement == kQuorinVisit && m_visitType == kQuorinTour;
    const bool needsQuestionnaire = questionnaireRequired();

    QJsonObject body;
    body.insert(L1("date"), m_date.toString(Qt::ISODate));
    if (m_time)
        body.insert(L1("startTime"), m_time->toString(QStringLiteral("HH:mm")));
    body.insert(L1("duration"), tour ? QStringLiteral("TWO_HOURS") : QStringLiteral("EIGHT_HOURS"));
    body.insert(L1("engagementType"), sentEngagement);
    if (sentEngagement == kQuorinVisit) {
        if (m_visitType)
            body.insert(L1("visitType"), *m_visitType);
    } else {
        // Derived from the engagement rather than from the stored choice, which may still belong
        // to an engagement picked earlier.
        body.insert(L1("visitType"), sentEngagement == kInnovationExchange ? kInnovationExchange : kQuorinTour);
    }
    if (m_baseInfo) {
        for (auto it = m_baseInfo->begin(); it != m_baseInfo->end(); ++it)
            body.insert(it.key(), it.value());
    }
    if (m_answers)
        body.insert(L1("questionnaireAnswers"), *m_answers);
    body.insert(L1("requiresAlignmentCall"), needsQuestionnaire);
    body.insert(L1("expectedAttendees"), 1);
    const QJsonValue organization = m_baseInfo ? m_baseInfo->value(L1("organizationName")) : QJsonValue();
    body.insert(L1("companyName"), organization);
    body.insert(L1("accountName"), organization);
    return body;
}

QCoro::Task<> BookingFlowService::_submitBooking()
{
    if (!m_date.isValid() || !m_time || !m_baseInfo) {
        if (app())
            ToastNotification::forRoot(app())->show(
                QStringLiteral("Missing required booking information"), ToastNotification::ToastType::Error, kErrorMs);
        co_return;
    }
    MyApp* root = app();
    // One request at a time: a second call while the first is waiting would create the booking
    // twice.
    if (!root || m_submitting)
        co_return;
    const auto& user = root->authProvider()->user();
    // Worked out before the wait, as the signed-in user may change during it. Nobody signed in is
    // treated like a plain user.
    const bool plainUser = !user || user->role == UserRole::USER;

    m_submitting = true;
    Q_EMIT changed();
    // The service may be destroyed during the request, so this is checked before any member is
    // used again.
    const auto alive = this->alive();
    QString id;
    try {
        auto create = root->apiService()->createBooking(_buildBookingData());
        id = co_await std::move(create);
    } catch (const std::exception& e) {
        if (!alive)
            co_return;
        m_submitting = false;
        Q_EMIT changed();
        // The toast depends on the opening screen still being there, but the submitting flag is
        // released either way.
        if (_openerShown())
            ToastNotification::forRoot(root)->show(QStringLiteral("Error creating booking: ") + failureText(e),
                ToastNotification::ToastType::Error, kErrorMs);
        co_return;
    }
    if (!alive)
        co_return;
    m_submitting = false;
    if (_openerShown())
        ToastNotification::forRoot(root)->show(
            QStringLiteral("Booking created successfully!"), ToastNotification::ToastType::Success, kSuccessMs);
    // Cleared before the signal, so its listeners already find the flow empty; the id travels as
    // the argument.
    _clearChoices();
    Q_EMIT bookingCreated(id);

    // After the next frame, so the closing sheet and the overlay are gone first.
    const QString target
        = plainUser ? QStringLiteral("/app/my-visits?bookingId=") + id : QStringLiteral("/app/pending");
    // The delayed call captures the app and the finished target, not this service, so the
    // navigation still happens if the service is gone by then.
    QPointer<MyApp> guard(root);
    QTimer::singleShot(0, root, [guard, target] {
        if (guard)
            NavigationService::forRoot(guard)->navigateTo(target);
    });
}

} // namespace nimbrel
