/*
 * Maps a booking status to what a three-step progress display shows. The free functions depend
 * only on their arguments; BookingStepper stores just the status and passes it to them, so one
 * signal refreshes its properties. The current step is the base from which the filled lines and
 * the accessible name follow.
 */
#include "booking_stepper.h"

#include <QtCore/QVariantMap>

namespace nimbrel {

namespace booking_stepper {

QString stepLabel(BookingStatus status, int step)
{
    switch (step) {
    case 0:
        return QStringLiteral("Created");
    case 1:
        // The request shows only while the status holds; an approved booking reads "Under Review"
        // here again.
        if (status == BookingStatus::NEED_EDIT || status == BookingStatus::NEED_RESCHEDULE)
            return bookingStatusStepperLabel(status);
        return QStringLiteral("Under Review");
    case 2:
        if (status == BookingStatus::CANCELLED || status == BookingStatus::NOT_APPROVED)
            return bookingStatusStepperLabel(status);
        return QStringLiteral("Approved");
    default:
        return {};
    }
}

int currentStep(BookingStatus status)
{
    // There is no default case, so a compiler that checks enum switches can point out a status
    // added later.
    switch (status) {
    case BookingStatus::CREATED:
        return 0;
    case BookingStatus::UNDER_REVIEW:
    case BookingStatus::NEED_EDIT:
    case BookingStatus::NEED_RESCHEDULE:
        return 1;
    case BookingStatus::APPROVED:
    case BookingStatus::NOT_APPROVED:
    case BookingStatus::CANCELLED:
        break;
    }
    return 2;
}

bool lineFilled(BookingStatus status, int step)
{
    return step >= 1 && step < kStepCount && step <= currentStep(status);
}

bool pulses(BookingStatus status)
{
    return status == BookingStatus::UNDER_REVIEW || status == BookingStatus::NEED_EDIT
        || status == BookingStatus::NEED_RESCHEDULE;
}

QString accessibleName(BookingStatus status)
{
    QString label = stepLabel(status, currentStep(status));
    // Labels may hold a line break for the drawn stepper; "Need\nReschedule" is read as "Status:
    // Need Reschedule".
    label.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("Status: ") + label;
}

} // namespace booking_stepper

BookingStepper::BookingStepper(QObject* parent)
    : QObject(parent)
{
}

QString BookingStepper::statusName() const
{
    return wireName(m_status);
}

void BookingStepper::setStatus(const QString& name)
{
    // Names are parsed before the comparison, so going from an unknown name to "CREATED" is no
    // change and sends no signal.
    const BookingStatus status = fromWireName<BookingStatus>(name).value_or(BookingStatus::CREATED);
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

QVariantList BookingStepper::steps() const
{
    QVariantList steps;
    const int current = currentStep();
    for (int step = 0; step < booking_stepper::kStepCount; ++step) {
        // For APPROVED, `current` runs false, false, true over the steps and `lineFilled` false,
        // true, true.
        steps.append(QVariantMap {
            {QStringLiteral("label"), booking_stepper::stepLabel(m_status, step)},
            {QStringLiteral("current"), step == current},
            {QStringLiteral("lineFilled"), booking_stepper::lineFilled(m_status, step)},
        });
    }
    return steps;
}

} // namespace nimbrel
