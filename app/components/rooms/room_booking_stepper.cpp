/*
 * Translates a booking status into a display of three steps. currentStep() is the basis: the
 * circle and line functions return a colour only for the step it names, and steps() reduces those
 * colours to flags. The object stores nothing but the status and derives the rest on each read, so
 * a single signal is enough.
 */
#include "room_booking_stepper.h"

#include "models/room_booking.h"

#include <QtCore/QVariantMap>

namespace nimbrel {

namespace room_booking_stepper {

QString finalLabel(const QString& status)
{
    if (status == RoomBookingStatuses::Rejected)
        return QStringLiteral("Rejected");
    if (status == RoomBookingStatuses::Cancelled)
        return QStringLiteral("Cancelled");
    // Also used while the outcome is open: a pending request reads "Submitted", "Pending",
    // "Approved".
    return QStringLiteral("Approved");
}

QString stepLabel(const QString& status, int step)
{
    switch (step) {
    case 0:
        return QStringLiteral("Submitted");
    case 1:
        return QStringLiteral("Pending");
    case 2:
        return finalLabel(status);
    default:
        return {};
    }
}

int currentStep(const QString& status)
{
    if (status == RoomBookingStatuses::Pending)
        return 1;
    if (status == RoomBookingStatuses::Approved || status == RoomBookingStatuses::Rejected
        || status == RoomBookingStatuses::Cancelled)
        return 2;
    // A status that is none of the four known ones is shown as "Submitted".
    return 0;
}

std::optional<QColor> circleColor(const QString& status, int step)
{
    if (step != currentStep(status))
        return std::nullopt;
    return RoomBookingStatuses::color(status);
}

std::optional<QColor> lineColor(const QString& status, int step)
{
    // No line leads into step 0. For an approved booking only step 2 gets a coloured line; the one
    // into step 1 stays grey although that step has been passed.
    if (step < 1 || step != currentStep(status))
        return std::nullopt;
    return RoomBookingStatuses::color(status);
}

bool pulses(const QString& status)
{
    return status == RoomBookingStatuses::Pending;
}

} // namespace room_booking_stepper

RoomBookingStepper::RoomBookingStepper(QObject* parent)
    : QObject(parent)
{
}

void RoomBookingStepper::setStatus(const QString& status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

QVariantList RoomBookingStepper::steps() const
{
    QVariantList steps;
    for (int step = 0; step < room_booking_stepper::kStepCount; ++step) {
        // A pending status gives `current` as false, true, false, and `lineCurrent` the same. With
        // step 0 current, `lineCurrent` is false throughout.
        steps.append(QVariantMap {
            {QStringLiteral("label"), room_booking_stepper::stepLabel(m_status, step)},
            {QStringLiteral("current"), room_booking_stepper::circleColor(m_status, step).has_value()},
            {QStringLiteral("lineCurrent"), room_booking_stepper::lineColor(m_status, step).has_value()},
        });
    }
    return steps;
}

QColor RoomBookingStepper::statusColor() const
{
    return RoomBookingStatuses::color(m_status);
}

} // namespace nimbrel
