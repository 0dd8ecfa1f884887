#pragma once

// The three-step status stepper of a visit booking, shared by its card, the
// approval queue and the top of its details: "Created", then "Under Review"
// (or the change the reviewer asked for), then the outcome.

#include "models/booking.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

namespace nimbrel {

namespace booking_stepper {

inline constexpr int kStepCount = 3;

// Step 0 "Created"; step 1 "Change\nRequest" for NEED_EDIT, "Need\nReschedule"
// for NEED_RESCHEDULE, "Under Review" otherwise; step 2 "Cancelled",
// "Not Approved", or "Approved" otherwise. Empty outside 0 to 2.
QString stepLabel(BookingStatus status, int step);
// 0 for CREATED; 1 while under review or asked for a change; 2 once decided.
int currentStep(BookingStatus status);
// Whether the line that leads into `step` (1 or 2) is drawn filled: every
// line up to the current step is.
bool lineFilled(BookingStatus status, int step);
// Whether a halo pulses around the current circle: while the booking waits
// on someone (UNDER_REVIEW, NEED_EDIT, NEED_RESCHEDULE).
bool pulses(BookingStatus status);
// The stepper as a screen reader names it: "Status: " and the current label
// on one line.
QString accessibleName(BookingStatus status);

} // namespace booking_stepper

// The stepper of one status, for BookingStatusStepper.qml. Each step is a
// map: `label`, `current` (its circle and the line leading into it take
// `statusColor`) and `lineFilled` (the line leading into it is drawn).
//   BookingStepper { id: stepper; status: booking.statusName }
class BookingStepper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The status's wire name ("UNDER_REVIEW"); an unknown name reads as CREATED.
    Q_PROPERTY(QString status READ statusName WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(QVariantList steps READ steps NOTIFY statusChanged)
    Q_PROPERTY(int currentStep READ currentStep NOTIFY statusChanged)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY statusChanged)
    Q_PROPERTY(bool pulsing READ pulsing NOTIFY statusChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY statusChanged)

public:
    explicit BookingStepper(QObject* parent = nullptr);

    QString statusName() const;
    void setStatus(const QString& name);
    BookingStatus status() const { return m_status; }
    QVariantList steps() const;
    int currentStep() const { return booking_stepper::currentStep(m_status); }
    QColor statusColor() const { return bookingStatusColor(m_status); }
    bool pulsing() const { return booking_stepper::pulses(m_status); }
    QString accessibleName() const { return booking_stepper::accessibleName(m_status); }

Q_SIGNALS:
    void statusChanged();

private:
    BookingStatus m_status = BookingStatus::CREATED;
};

} // namespace nimbrel
