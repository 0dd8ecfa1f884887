/*
 * Completes the shared content form with the saving side: step headings, the start time for
 * display, the request body and the update call. Control arrives from the base class, whose next
 * calls save, and save starts the coroutine _submitForm. That checks the form, sets the saving
 * flag, waits for the service and then either reports the failure and stays open or emits closed.
 */
#include "booking_form_controller.h"

#include "my_app.h"
#include "services/api_service.h"
#include "utils/toast_notification.h"

#include <QtCore/QLocale>
#include <QtCore/QTime>

namespace nimbrel {

BookingFormController::BookingFormController(QObject* parent)
    : BookingContentForm(parent)
{
}

QString BookingFormController::stepTitle() const
{
    return step() == 3 ? QStringLiteral("Base Information") : QStringLiteral("Questionnaire");
}

QString BookingFormController::stepSubtitle() const
{
    return step() == 3 ? QStringLiteral("Provide organization and requester details")
                       : QStringLiteral("Answer questions to help us prepare");
}

// "14:30" splits into two parts and gives 14:30 in the locale's short format. Text with any other
// number of parts gives an invalid time, which is shown as an empty string.
QString BookingFormController::timeText() const
{
    const QStringList clock = startTime().split(QLatin1Char(':'));
    const QTime time = clock.size() == 2 ? QTime(clock[0].toInt(), clock[1].toInt()) : QTime();
    return QLocale().toString(time, QLocale::ShortFormat);
}

QJsonObject BookingFormController::buildBody() const
{
    // Decided from the stored engagement and visit type, not from the values mapped below. The
    // same flag controls the answers and requiresAlignmentCall, so the two always agree.
    const bool needed = questionnaireNeeded();
    // Any engagement other than the two named ones is sent as HACKATHON, and its visit type is
    // then QUORIN_TOUR. Only a QUORIN_VISIT sends the visit type kept by the form.
    const QString engagement
        = engagementType() == QLatin1String("QUORIN_VISIT") || engagementType() == QLatin1String("INNOVATION_EXCHANGE")
        ? engagementType()
        : QStringLiteral("HACKATHON");
    Fields fields;
    fields.append({QStringLiteral("engagementType"), engagement});
    fields.append({QStringLiteral("visitType"),
        engagement == QLatin1String("QUORIN_VISIT")              ? QJsonValue(visitType())
            : engagement == QLatin1String("INNOVATION_EXCHANGE") ? QJsonValue(QStringLiteral("INNOVATION_EXCHANGE"))
                                                                 : QJsonValue(QStringLiteral("QUORIN_TOUR"))});
    fields.append(baseInformationFields());
    if (needed)
        fields.append({QStringLiteral("questionnaireAnswers"), answersObject()});
    fields.append({QStringLiteral("requiresAlignmentCall"), needed});
    fields.append(attendeeFields());
    const QString organization = organizationNameTrimmed();
    fields.append({QStringLiteral("companyName"), organization});
    fields.append({QStringLiteral("accountName"), organization});
    return toObject(fields);
}

QCoro::Task<> BookingFormController::_submitForm()
{
    MyApp* root = app();
    if (!root || saving())
        co_return;
    // Checked again here because step 4 is left without another look at the base information, and
    // because this method can be called without next.
    if (!validateForm()) {
        showError(QStringLiteral("Please fill in all required fields"));
        co_return;
    }
    setSaving(true);
    // The page may be destroyed while the request runs. This guard is tested after the wait, on
    // both paths, before any member is touched.
    const auto alive = this->alive();
    try {
        // The body is built before the coroutine suspends, so edits made during the wait do not
        // reach this request.
        auto update = root->apiService()->updateBooking(bookingId(), buildBody());
        co_await std::move(update);
    } catch (const std::exception& e) {
        if (!alive)
            co_return;
        // Clearing the flag makes the buttons work again; the form stays open with its content, so
        // the user can retry.
        setSaving(false);
        ToastNotification::forRoot(root)->show(
            QStringLiteral("Error: ") + failureText(e), ToastNotification::ToastType::Error, 5000);
        co_return;
    }
    if (!alive)
        co_return;
    setSaving(false);
    showSuccess(QStringLiteral("Booking updated successfully! Status changed to Under Review."));
    Q_EMIT closed(true);
}

} // namespace nimbrel
