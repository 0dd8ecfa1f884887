/*
 * Sends the edited form as one update and ends the sheet through one of two signals. The inherited
 * form holds the values, the step and the saving flag; the field builder only reads them, and the
 * coroutine sends the result. Cancelling and a successful save share one closed flag, so whichever
 * comes first silences the other.
 */
#include "edit_booking_controller.h"

#include "my_app.h"
#include "services/api_service.h"

namespace nimbrel {

EditBookingController::EditBookingController(QObject* parent)
    : BookingContentForm(parent)
{
}

QString EditBookingController::stepTitle() const
{
    return step() == 3 ? QStringLiteral("Edit Base Information") : QStringLiteral("Edit Questionnaire");
}

QString EditBookingController::stepSubtitle() const
{
    return step() == 3 ? QStringLiteral("Update organization and requester details")
                       : QStringLiteral("Update questionnaire answers");
}

QString EditBookingController::mainButtonSymbol() const
{
    // The arrow shows only while the questionnaire still lies ahead of step 3; otherwise a check
    // is shown.
    return step() == 3 && questionnaireNeeded() ? QStringLiteral("arrow_forward") : QStringLiteral("check");
}

void EditBookingController::cancel()
{
    if (m_closed)
        return;
    m_closed = true;
    Q_EMIT cancelled();
}

BookingContentForm::Fields EditBookingController::_buildUpdateData() const
{
    Fields fields = baseInformationFields();
    if (questionnaireNeeded())
        fields.append({QStringLiteral("questionnaireAnswers"), answersObject()});
    fields.append(attendeeFields());
    fields.append({QStringLiteral("status"), QStringLiteral("UNDER_REVIEW")});
    fields.append({QStringLiteral("companyName"), organizationNameTrimmed()});
    fields.append({QStringLiteral("accountName"), organizationNameTrimmed()});
    return fields;
}

QCoro::Task<> EditBookingController::_submitUpdate()
{
    MyApp* root = app();
    if (!root || saving() || m_closed)
        co_return;
    setSaving(true);
    // Taken before the wait, because the controller may be destroyed while the request runs; no
    // member may be touched afterwards until this has been checked.
    const auto alive = this->alive();
    try {
        auto update = root->apiService()->updateBooking(bookingId(), toObject(_buildUpdateData()));
        co_await std::move(update);
    } catch (const std::exception& e) {
        if (!alive)
            co_return;
        // Released even after a cancel, while the error text appears only on a sheet that is still
        // open.
        setSaving(false);
        if (!m_closed)
            showError(QStringLiteral("Error updating booking: ") + failureText(e));
        co_return;
    }
    if (!alive || m_closed)
        co_return;
    // Saving stays set: the sheet is on its way out and takes no second press.
    showSuccess(QStringLiteral("Booking updated successfully! Status changed to Under Review."));
    m_closed = true;
    Q_EMIT done();
}

} // namespace nimbrel
